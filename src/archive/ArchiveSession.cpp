/*
 * Runs each archive operation through the engine procedure bound to the session's state and
 * window. Adds and extractions go through the open batch when its archive matches, and otherwise
 * run alone. The session owns at most one batch of each kind, and beginning one ends the one
 * before. SessionBatch ties begin and end to a scope.
 */
#include "ArchiveSession.h"

#include "KvlOpen.h"
#include "KvlWrite.h"

ArchiveSession::ArchiveSession(ProgramState &state, ArchiveWindow &window)
    : state_(state), window_(window)
{
}

ArchiveSession::~ArchiveSession()
{
    // Ending the add batch here runs finish on a batch still open; the extraction batch is only
    // released by its unique_ptr.
    endAddBatch();
}

bool ArchiveSession::open(const QString &archive)
{
    return KvlOpen(state_, window_, archive);
}

bool ArchiveSession::check(const QString &archive)
{
    return ChkFile(state_, window_, archive);
}

bool ArchiveSession::create(const std::function<void()> &chooseKind, const QString &archive)
{
    return KvlCreate(state_, window_, chooseKind, archive);
}

bool ArchiveSession::add(const QString &archive, const QString &file, const QString &entry,
                         const fs::FileLook *source)
{
    // Only an add on the batch's own archive joins it; an add on another archive runs KvlAdd alone
    // while the batch stays open.
    if (addBatch_ && addBatch_->archive() == archive)
        return addBatch_->add(file, entry, source);
    return KvlAdd(state_, window_, archive, file, entry);
}

bool ArchiveSession::remove(const QString &archive, QString *refusal)
{
    return KvlDelete(archive, refusal);
}

bool ArchiveSession::extract(const QString &archive, const kvlsupport::EntryName &entry,
                             const QString &destination)
{
    if (extractBatch_ && extractBatch_->archive() == archive)
        return extractBatch_->replace(entry, destination);
    // Without a matching batch, a one-off KvlExtractBatch serves this single entry and is dropped
    // after it.
    return KvlExtractBatch(state_, window_, archive).replace(entry, destination);
}

void ArchiveSession::beginAddBatch(const QString &archive)
{
    // The previous batch is finished before it is replaced.
    endAddBatch();
    addBatch_ = std::make_unique<KvlAddBatch>(state_, window_, archive);
}

void ArchiveSession::endAddBatch()
{
    if (addBatch_)
        addBatch_->finish();
    addBatch_.reset();
}

void ArchiveSession::beginExtractBatch(const QString &archive)
{
    endExtractBatch();
    extractBatch_ = std::make_unique<KvlExtractBatch>(state_, window_, archive);
}

void ArchiveSession::endExtractBatch()
{
    extractBatch_.reset();
}

void ArchiveSession::expectExtractions(const QString &archive, KvlExtractBatch::Upcoming upcoming)
{
    if (extractBatch_ && extractBatch_->archive() == archive)
        extractBatch_->expect(std::move(upcoming));
}

SessionBatch::SessionBatch(ArchiveSession &session, Kind kind, const QString &archive)
    : session_(session), kind_(kind)
{
    if (kind_ == Adds)
        session_.beginAddBatch(archive);
    else
        session_.beginExtractBatch(archive);
}

void SessionBatch::end()
{
    // A second end, such as the destructor's after an explicit end(), returns here and so cannot
    // end a batch begun later.
    if (!open_)
        return;
    open_ = false;
    if (kind_ == Adds)
        session_.endAddBatch();
    else
        session_.endExtractBatch();
}
