// `maridex correct IN -o OUT [options]` and `maridex replay ACTION IN... -o OUTDIR`: the
// correction as one step of the automation plug-in, played without dialog.
//
// correct builds the step's descriptor from the options (the lens, the interpolation, the canvas
// expand mode, the size limit and, for a custom expansion, the four sides); the plug-in fits the
// canvas, resizes it and plays the filter. The descriptor that the plug-in records is what
// --save-action writes as an action file. replay plays a saved step on every input file in turn,
// each written into OUTDIR under its own name; a file that fails is reported and the next one
// goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "editor/cli/batch_run.h"
#include "editor/cli/command_line.h"

namespace maridex::editor {

// The menu name of the automation plug-in that correct runs.
inline constexpr const char* correctionPluginName = "Orvik Maridex...";

// How the command line reports: lines for standard error and the filter's progress.
struct CommandEnvironment {
    const std::atomic<bool>* cancelRequested = nullptr;
    ProgressCallback progress = nullptr;
    void (*printError)(const std::string& line) = nullptr;
    void (*endProgressLine)() = nullptr;
};

// The descriptor of a correction step: the lens, the interpolation, the expand mode with the
// sides of a custom expansion, and the size limit when given (sizeLimit 0: the plug-in's own).
Descriptor automationStepDescriptor(const CorrectionOptions& lens, MxFourCC expandMode, std::int32_t sizeLimit);

// Plays a correction step with the automation plug-in named correctionPluginName among `plugins`
// on the document, without dialog. Answers an exit code; on failure `error` is one line.
// `recorded`, when not null, receives the step as the plug-in recorded it.
struct ActionStep;
int playCorrectionStep(HostServices& services, const PluginSet& plugins, const Descriptor& descriptor,
                       const FilterRunOptions& filterOptions, Document& document, ActionStep* recorded,
                       std::string& error);

// The batch that a command line of correct or replay describes: its inputs, outputs and jobs.
BatchSettings batchSettings(const CommandLine& commandLine);

int runCorrectVerb(const CommandLine& commandLine, const CommandEnvironment& environment);
int runReplayVerb(const CommandLine& commandLine, const CommandEnvironment& environment);

// correct or replay, as the command line's verb says, reporting on the terminal (terminal.h);
// files corrected at once in worker processes draw no progress bar.
int runStepVerb(const CommandLine& commandLine);

}  // namespace maridex::editor
