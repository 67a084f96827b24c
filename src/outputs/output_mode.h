#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/command_runner.h"
#include "io/directory.h"
#include "io/file_access.h"
#include "io/file_identity.h"
#include "io/text_file.h"
#include "outputs/diff_mask.h"
#include "outputs/files_read.h"
#include "outputs/reader_bound.h"
#include "record/run_log.h"

// Where an output lies: its directory, as the walk holds it, and its name
// there. Two outputs that do not exist yet are the same when their places are.
struct outputPlace {
    fileIdentity directory;
    std::string name;
    bool operator==(const outputPlace& other) const {
        return directory == other.directory && name == other.name;
    }
};

// The place where path makes its file when it names none yet: its directory
// and last name, after the links on the way, dangling ones included (a link
// to an output the run has yet to make). None when the directory is unknown.
std::optional<outputPlace> placeOfPath(std::string path);

// What a template asks of its output.
struct outputRequest {
    const directory& in;
    std::string name;  // the output's name in its directory
    std::string path;  // the output as messages show it
    std::optional<fileIdentity> templateIdentity;
    unsigned templateMode;  // the permission bits a new output takes
    // The template as messages show it, who may read it, and its access list
    // where a new output is to take it (see fileHandle::protectedAccessList).
    std::string templatePath = {};
    std::optional<fileAccess> templateAccess = {};
    std::string templateAccessList = {};
    // The templates and includes read so far, none of which may be written.
    const filesRead* read = nullptr;
};

// One output being written. The expansion writes its text; then commit puts
// it in place, or abandon gives it up.
class pendingOutput {
public:
    virtual ~pendingOutput() = default;
    textOutput& text() { return *out; }
    // The output being written, for the includes that would read it back:
    // its identity where it exists, and its place.
    const std::optional<fileIdentity>& identity() const { return writtenIdentity; }
    const outputPlace& place() const { return where; }
    // The text is complete. False when it could not be put in place; the
    // output must then be abandoned. The verdict goes to the run's log.
    virtual bool commit() = 0;
    // The text is incomplete.
    virtual void abandon() = 0;
    // The text is complete but not wanted: the output stays as it was.
    virtual void discard() { abandon(); }
    // Before any text: the text is held until commit, so that discard leaves
    // the output as it was also where it is written in place. False, after
    // the message, when it cannot be held; the output must then be abandoned.
    virtual bool holdUntilComplete() { return true; }
    // Before the text of the file called path goes in, each include's as
    // it is opened: false when the output may not hold it and is refused
    // (with the message and verdict), or cannot be narrowed to hold it; it
    // must then be abandoned.
    bool admitSource(const std::string& path, const std::optional<fileAccess>& access);
    bool refused() const { return bound && bound->refused(); }
    // The secret keywords whose values went into the text: a message for
    // each where everyone may read the output.
    void reportSecrets(const std::vector<std::string>& keywords);
    // What a diff of the output must hide; told before commit.
    void hide(hiddenValues values) { hidden = std::move(values); }

protected:
    // An existing output written in place must be narrowed before the text
    // that narrows it goes in; false when it cannot be, and the text must
    // not go in.
    virtual bool narrowNow() { return true; }

    pendingOutput(std::optional<fileIdentity> identity, outputPlace place)
        : writtenIdentity(identity), where(std::move(place)) {}

    std::unique_ptr<textOutput> out;
    std::optional<fileIdentity> writtenIdentity;
    outputPlace where;
    // Who may read the output, where the system keeps permission bits.
    std::optional<readerBound> bound;
    hiddenValues hidden;
};

// How a run writes its outputs: in place, replaced whole (--atomic), or not
// at all (--check, --diff). One is chosen for the whole run.
class outputMode {
public:
    virtual ~outputMode() = default;
    // Null, after the message, when the output is refused or cannot be opened.
    virtual std::unique_ptr<pendingOutput> open(const outputRequest& request) = 0;
    // Each file of the walk that is no template.
    virtual void passOver(const directory& /*in*/, const std::string& /*name*/) {}
    // The path that reading path should open: a preview's new text of an
    // output stands for the output.
    virtual std::string readPathOf(const std::string& path) const { return path; }
    // The same for a file opened already (its identity, where it could be
    // opened), whose path may be too long to be opened again.
    virtual std::string readPathOfOpened(const std::string& path,
                                         const std::optional<fileIdentity>& opened) const {
        return opened ? path : readPathOf(path);
    }
    // Who may read the file opened at readPath, which told opened: for a
    // preview's new text, who may read the output it stands for.
    virtual std::optional<fileAccess> accessOf(const std::string& /*readPath*/,
                                               std::optional<fileAccess> opened) const {
        return opened;
    }
    // The walk is over: the new texts still waiting take their outputs'
    // names, or, unless keep, none does and each output keeps its old text.
    // False when not every one that waited took its name.
    virtual bool finish(bool /*keep*/) { return true; }
};

// What a run asks of its writes beyond their way.
struct writeSettings {
    // An output that changes keeps its old text beside it as NAME~.
    bool backup = false;
    // The new texts all wait for finish, which puts all or none in place.
    bool allOrNothing = false;
    // The commands that must accept the new text of the output called path
    // before it is written; none when empty or unset.
    std::function<std::vector<std::string>(const std::string& path)> validatorsOf;
    // Runs them: the platform's own when null.
    commandRunner* commands = nullptr;

    std::vector<std::string> validatorsFor(const std::string& path) const {
        return validatorsOf ? validatorsOf(path) : std::vector<std::string>();
    }
    commandRunner& runner() const { return commands ? *commands : platformCommandRunner(); }
};

// Writes each output over in place, and leaves one whose text is unchanged
// untouched; with backup, the old text of one that changes is kept as NAME~.
std::unique_ptr<outputMode> inPlaceOutputs(runLog& log, bool backup);
std::unique_ptr<outputMode> inPlaceOutputs(runLog& log);
// Replaces each output whole; an unchanged one is left untouched. The new
// texts are put on disk a batch at a time before they take their names.
std::unique_ptr<outputMode> atomicOutputs(runLog& log, const writeSettings& settings);
std::unique_ptr<outputMode> atomicOutputs(runLog& log);
// Writes no output: each new text is compared with the output, and shown as
// a diff with showDiffs; an output is refused as a run writing it the
// predicted way refuses it. Null, after the message, when the private
// directory for the new texts cannot be made.
std::unique_ptr<outputMode> previewOutputs(runLog& log, bool showDiffs, writeWay predicted,
                                           const writeSettings& settings);
std::unique_ptr<outputMode> previewOutputs(runLog& log, bool showDiffs, writeWay predicted);
