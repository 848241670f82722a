#pragma once

namespace TESK {

// Holds the one process-wide lock under which plug-in instances are created and destroyed, and with them
// the process-wide OS and graphics layers: their pointers, their reference counts as instances take and
// let go of them, the global tables the OS layer builds, and the instance list. Some hosts create and
// destroy plug-ins from several worker threads at once; without it two of them could both make a layer,
// or one could delete a layer the other has just taken.
//
// Recursive: start-up holds it while the instance it builds (or destroys again when the script does not
// load) takes it too. The host's instantiation threads only; never the audio thread, which neither creates
// nor destroys anything. A creation can wait for another instance's script to be read, nothing more.
class InstanceLifetimeLock {
public:
    InstanceLifetimeLock();
    ~InstanceLifetimeLock();
    InstanceLifetimeLock(const InstanceLifetimeLock&) = delete;
    InstanceLifetimeLock& operator=(const InstanceLifetimeLock&) = delete;
};

} // namespace TESK
