ardour {
  ["type"] = "dsp",
  name = "ardour-check probe",
  category = "Utility",
  license = "MIT",
  author = "TESK",
  description = [[Captures one second of what the plug-in before it hands on, for scripts/ardour-check.lua]]
}

-- Shared memory: int slot 0 is 1 while capturing, slot 1 counts the samples captured per channel, slot 2
-- holds the capture length (one second); the two channels' floats follow from slot 4. Audio passes through.

function dsp_ioconfig ()
  return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (rate)
  capture = math.floor(rate)
  self:shmem():allocate(4 + 2 * capture)
  self:shmem():clear()
  self:shmem():atomic_set_int(2, capture)
end

function dsp_run (ins, outs, n_samples)
  local shm = self:shmem()
  local capturing = shm:atomic_get_int(0) == 1
  local done = shm:atomic_get_int(1)
  local n = math.min(n_samples, capture - done)
  for c = 1, 2 do
    if capturing and n > 0 then
      ARDOUR.DSP.copy_vector(shm:to_float(4 + (c - 1) * capture + done), ins[c], n)
    end
    if ins[c] ~= outs[c] then
      ARDOUR.DSP.copy_vector(outs[c], ins[c], n_samples)
    end
  end
  if capturing and n > 0 then
    shm:atomic_set_int(1, done + n)
  end
end
