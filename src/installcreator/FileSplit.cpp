/*
 * Wraps one file splitter control reached through the plain C entry points of a support library
 * loaded by name. object() creates the control at the first setter or action, and the destructor
 * releases it. Each setter and action binds the matching entry point, passes the control and a
 * dispatch id, and sends the returned status through check(). check() turns any nonzero status
 * into a vb::Error that carries the control's own error text.
 */
#include "FileSplit.h"

#include "components/FileSplitter.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

namespace {

constexpr char kSource[] = "FileSplitter.FileSplit";

}  // namespace

FileSplit::FileSplit() : library_(HOX_FILESPLITTER_LIBRARY_NAME) {}

FileSplit::~FileSplit()
{
    // Nothing was ever created, so there is nothing to release and the library is not touched.
    if (!object_)
        return;
    try {
        library_.bind<void (*)(FileSplitObject *)>("FileSplitRelease")(object_);
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);  // a control without it keeps its few bytes
    }
}

FileSplitObject *FileSplit::object()
{
    // Created on the first call and reused after that, so every member works on the same control;
    // a creator that returns null leaves object_ null, so the next call tries again.
    if (!object_)
        object_ = library_.bind<FileSplitObject *(*)()>("FileSplitCreate")();
    if (!object_)
        throw vb::Error(FILESPLIT_ERR_OUT_OF_MEMORY, kSource, "Out of memory");
    return object_;
}

void FileSplit::check(int32_t result)
{
    // Zero is success; on failure the error text is read from the control right after the failing
    // call.
    if (result == 0)
        return;
    using Text = const char *(*)(const FileSplitObject *);
    const Text text = library_.bind<Text>("FileSplitErrorText");
    throw vb::Error(result, kSource, QString::fromUtf8(text(object_)));
}

void FileSplit::setFragmentCount(int16_t count)
{
    using Put = int32_t (*)(FileSplitObject *, int32_t, int16_t);
    FileSplitObject *control = object();
    check(library_.bind<Put>("FileSplitPutNumber")(control, FILESPLIT_DISPID_FRAGMENTCOUNT,
                                                   count));
}

void FileSplit::putText(int32_t dispId, const QString &value)
{
    using Put = int32_t (*)(FileSplitObject *, int32_t, const char *);
    FileSplitObject *control = object();
    // The byte array from pathname::toBytes is a temporary that lives until the full call returns,
    // so the pointer stays valid for the call.
    check(library_.bind<Put>("FileSplitPutText")(control, dispId,
                                                 pathname::toBytes(value).constData()));
}

void FileSplit::invoke(int32_t dispId)
{
    using Invoke = int32_t (*)(FileSplitObject *, int32_t);
    FileSplitObject *control = object();
    check(library_.bind<Invoke>("FileSplitInvoke")(control, dispId));
}

void FileSplit::setJoinTargetFile(const QString &path)
{
    putText(FILESPLIT_DISPID_JOINTARGETFILE, path);
}

void FileSplit::setSplitSourceFile(const QString &path)
{
    putText(FILESPLIT_DISPID_SPLITSOURCEFILE, path);
}

void FileSplit::Split() { invoke(FILESPLIT_DISPID_SPLIT); }

void FileSplit::Join() { invoke(FILESPLIT_DISPID_JOIN); }
