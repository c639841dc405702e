#pragma once

#include "archive/KvlExtract.h"
#include "archive/KvlSupport.h"

#include <QString>
#include <functional>
#include <memory>

class ArchiveWindow;
namespace fs {
struct FileLook;
}
class KvlAddBatch;
struct ProgramState;

// The archive as the commands and dialogs work on it: the program state and the window the
// engine writes, bound once, with the engine's operations over them. Each operation runs the
// engine's procedure of the same meaning (KvlOpen, ChkFile, KvlCreate, KvlAdd, KvlDelete,
// KvlExtract) and
// gives its result; while a batch on an archive is open, the adds or extractions on that
// archive go through the batch, which holds the archive's lock and writes the directory once
// (KvlAddBatch) or walks it once (KvlExtractBatch). frmMain owns the one session of the
// program; the folder dialog and the other archive dialogs hold a reference to it. Test doubles
// override the operations.
class ArchiveSession {
public:
    ArchiveSession(ProgramState &state, ArchiveWindow &window);
    virtual ~ArchiveSession();
    ArchiveSession(const ArchiveSession &) = delete;
    ArchiveSession &operator=(const ArchiveSession &) = delete;

    ProgramState &state() const { return state_; }
    ArchiveWindow &window() const { return window_; }

    // KvlOpen: lists the archive into the window; false when it is not a valid archive.
    virtual bool open(const QString &archive);
    // ChkFile: false (with the engine's message) when the archive is gone or damaged.
    virtual bool check(const QString &archive);
    // KvlCreate, with the new-archive dialog shown by `chooseKind`.
    virtual bool create(const std::function<void()> &chooseKind, const QString &archive);
    // KvlAdd. `source`, when given, is the caller's look at `file`, taken just before (a
    // batch then looks at the file no more).
    virtual bool add(const QString &archive, const QString &file, const QString &entry,
                     const fs::FileLook *source = nullptr);
    // KvlDelete: the archive file goes, unless another window holds it; why it was refused
    // then in `refusal`, when given.
    virtual bool remove(const QString &archive, QString *refusal = nullptr);
    // KvlExtract as the commands extract: a file at the destination is replaced by the entry
    // once the entry is complete (KvlExtractBatch::replace), never deleted before; a failure
    // leaves it as it was, and the system's reason, if any, in state().ExtractFailure.
    virtual bool extract(const QString &archive, const kvlsupport::EntryName &entry,
                         const QString &destination);

    // The adds on `archive` until endAddBatch form one batch; an open batch is ended first.
    virtual void beginAddBatch(const QString &archive);
    virtual void endAddBatch();
    // The extractions from `archive` until endExtractBatch form one batch.
    virtual void beginExtractBatch(const QString &archive);
    virtual void endExtractBatch();
    // Tells the open batch of extractions from `archive` which ones come next
    // (KvlExtractBatch::expect); nothing without such a batch.
    void expectExtractions(const QString &archive, KvlExtractBatch::Upcoming upcoming);

private:
    ProgramState &state_;
    ArchiveWindow &window_;
    std::unique_ptr<KvlAddBatch> addBatch_;
    std::unique_ptr<KvlExtractBatch> extractBatch_;
};

// A batch of a session for the length of a scope: begun at construction, ended by end() or at
// the latest when the scope is left, also by an error.
class SessionBatch {
public:
    enum Kind { Adds, Extractions };
    SessionBatch(ArchiveSession &session, Kind kind, const QString &archive);
    ~SessionBatch() { end(); }
    SessionBatch(const SessionBatch &) = delete;
    SessionBatch &operator=(const SessionBatch &) = delete;

    void end();

private:
    ArchiveSession &session_;
    Kind kind_;
    bool open_ = true;
};
