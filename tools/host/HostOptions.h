#pragma once

#include <string>
#include <vector>

namespace TESK {

// The offline host's command line, parsed and checked before anything is loaded. Bad input gives a
// reason, never a half-filled set of options.
class HostOptions {
public:
    enum class OutputFormat { sameAsInput, pcm16, pcm24, float32 };

    struct ParameterSetting {
        std::string key; // a parameter index (digits only) or the name the plug-in gives it
        float value;     // normalised 0..1
    };

    std::string modulePath;
    std::string inputPath;  // empty: nothing to render
    std::string outputPath; // set exactly when inputPath is
    int blockSize = 512;    // frames per processReplacing call, 1..65536
    int sampleRate = 0;     // frames per second given to the plug-in, 8000..384000; 0: the input's rate
    std::vector<ParameterSetting> parameters;
    std::string loadChunkPath;
    std::string saveChunkPath;
    double tempo = 120.0;          // beats per minute reported to the plug-in
    double tailSeconds = 0.0;      // silence rendered after the input, so echoes and tails are kept
    bool playing = true;           // transport flag reported to the plug-in
    std::string editorPicturePath; // empty: no picture of the editor
    int guiTicks = 1;              // GUI ticks before the picture, 0..100000
    bool printInfo = false;
    bool showHelp = false;
    OutputFormat outputFormat = OutputFormat::sameAsInput;

    // argv[0] is the program name. With only a module and nothing else to do, the identity is printed.
    static bool parse(int argc, const char* const* argv, HostOptions& out, std::string& error);
    static const char* usage();
};

} // namespace TESK
