#include "startup/exit_sequence.h"

#include <array>

#include "startup/run.h"

namespace zop::startup {

namespace {

enum class Step : uint8_t {
  kCloseFiles,
  kDeleteCreatedArchive,
  kDeleteHistory,
  kDeleteTokens,
  kDeleteTrial1,
  kDeleteTrial0,
  kDeleteListFile,
  kDeleteBackup,
  kReturnToStartDirectory,
  kCount,
};

class CleanUp {
 public:
  explicit CleanUp(Run& run) : run_(run) {}

  // Runs the steps not yet begun; may throw the error exit of an Abort.
  void run_steps(services::ExitMode mode) {
    once(Step::kCloseFiles, [this] { close_files(); });
    once(Step::kDeleteCreatedArchive, [this, mode] {
      if (mode != services::ExitMode::kNormal) run_.files.remove_created_empty_archive();
    });
    once(Step::kDeleteHistory, [this] { delete_work_file(services::WorkFileKind::kHistory); });
    once(Step::kDeleteTokens, [this] { delete_work_file(services::WorkFileKind::kTokens); });
    once(Step::kDeleteTrial1, [this] { delete_work_file(services::WorkFileKind::kTrial1); });
    once(Step::kDeleteTrial0, [this] { delete_work_file(services::WorkFileKind::kTrial0); });
    once(Step::kDeleteListFile, [this] {
      if (!run_.settings.list_output_file) delete_work_file(services::WorkFileKind::kListOutput);
    });
    // The backup goes before the return to the start-up directory: its path
    // may be relative to the directory -ha made current.
    once(Step::kDeleteBackup, [this, mode] {
      if (mode == services::ExitMode::kNormal && run_.settings.delete_backup_at_end &&
          run_.files.backup_archive) {
        run_.files.remove(*run_.files.backup_archive);
        for (const host::NameRecord& volume : run_.files.backup_volumes) run_.files.remove(volume);
      }
    });
    once(Step::kReturnToStartDirectory, [this] {
      if (run_.startup_directory) run_.host.restore_directory(0, *run_.startup_directory);
    });
  }

 private:
  template <typename Action>
  void once(Step step, Action action) {
    bool& done = done_[static_cast<size_t>(step)];
    if (done) return;
    done = true;
    action();
  }

  void close_files() {
    services::FileServices& files = run_.files;
    files.reset_current_files();
    files.close_quietly(files.archive_source);
    files.close_quietly(files.archive_destination);
    files.close_quietly(run_.list_input);
    files.close_quietly(run_.dictionary);
    for (services::WorkFile& work : run_.work_files.all()) files.close_quietly(work.file);
  }

  void delete_work_file(services::WorkFileKind kind) {
    services::WorkFile& work = run_.work_files.file(kind);
    if (!work.created) return;
    // An add pass may have given a record the other trial file's name.
    if (kind != services::WorkFileKind::kListOutput) {
      work.file.name.set_name(services::kWorkFileNames[static_cast<size_t>(kind)]);
    }
    work.created = false;
    try {
      run_.files.remove(work.file.name);
    } catch (services::ProgramExit&) {
      // Abort: the sequence starts again in error mode without this step.
      // One more attempt, without a question, so that a passing failure
      // leaves no work file behind.
      run_.files.remove_quietly(work.file.name);
      throw;
    }
  }

  Run& run_;
  std::array<bool, static_cast<size_t>(Step::kCount)> done_{};
};

}  // namespace

int finish_run(Run& run, services::ProgramExit exit) {
  run.console.ignore_breaks();
  if (exit.mode == services::ExitMode::kImmediate) {
    run.console.message_line(exit.message);
    run.host.flush();
    return kExitSomethingFailed;
  }
  CleanUp clean_up(run);
  for (;;) {
    try {
      clean_up.run_steps(exit.mode);
      break;
    } catch (services::ProgramExit& again) {
      exit.mode = services::ExitMode::kError;
      exit.message = std::move(again.message);
    }
  }
  run.console.message_line(exit.message);
  run.host.flush();
  if (exit.mode == services::ExitMode::kError) return kExitError;
  return run.failure ? kExitSomethingFailed : kExitSuccess;
}

}  // namespace zop::startup
