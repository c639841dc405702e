// GLib first: its headers use names that Qt defines as macros.
#include <gio/gio.h>

#include "ShellExecute.h"

#include "platform/pathname/PathName.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <optional>

namespace desktop {

namespace {

// GIO is loaded at the verb's first use, not at start: a run that opens no file with its
// default application maps neither GIO nor the libraries GIO needs.
struct Gio {
    // Each member is typed after the GIO function whose symbol fills it, so every call through it
    // is checked against GIO's own declaration.
    decltype(&g_content_type_guess) contentTypeGuess = nullptr;
    decltype(&g_app_info_get_default_for_type) defaultForType = nullptr;
    decltype(&g_app_info_get_id) appId = nullptr;
    decltype(&g_app_info_launch) launch = nullptr;
    decltype(&g_file_new_for_path) fileForPath = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_free) free = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_spawn_error_quark) spawnErrorQuark = nullptr;
    decltype(&g_io_error_quark) ioErrorQuark = nullptr;
};

template <typename F>
bool resolve(void *library, const char *name, F &function)
{
    // dlsym yields a void pointer, which is cast to the member's function-pointer type; a missing
    // symbol leaves the member null.
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// Every function, or none when GIO cannot be loaded.
const Gio *gio()
{
    // The lambda runs once, on the first call; every later call gets the same result, so a failed
    // load is never retried.
    static const std::optional<Gio> loaded = []() -> std::optional<Gio> {
        // RTLD_LOCAL keeps GIO's symbols out of the global namespace, and RTLD_NOW binds them all
        // at load time rather than at first call.
        void *library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        Gio g;
        // The && chain stops at the first missing symbol, and any missing one leaves the whole set
        // unused.
        const bool all = resolve(library, "g_content_type_guess", g.contentTypeGuess)
                         && resolve(library, "g_app_info_get_default_for_type", g.defaultForType)
                         && resolve(library, "g_app_info_get_id", g.appId)
                         && resolve(library, "g_app_info_launch", g.launch)
                         && resolve(library, "g_file_new_for_path", g.fileForPath)
                         && resolve(library, "g_object_unref", g.unref)
                         && resolve(library, "g_free", g.free)
                         && resolve(library, "g_error_free", g.errorFree)
                         && resolve(library, "g_spawn_error_quark", g.spawnErrorQuark)
                         && resolve(library, "g_io_error_quark", g.ioErrorQuark);
        return all ? std::optional<Gio>(g) : std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

// The content type is guessed from the base name alone, with no file data passed; the caller owns
// the returned GAppInfo and must unref it.
GAppInfo *defaultApp(const Gio &g, const QString &fileName)
{
    const QByteArray name = QFileInfo(fileName).fileName().toUtf8();
    gchar *type = g.contentTypeGuess(name.constData(), nullptr, 0, nullptr);
    // FALSE accepts a handler that opens local files without supporting URIs; g_free accepts null,
    // so a failed guess needs no separate test.
    GAppInfo *app = type ? g.defaultForType(type, FALSE) : nullptr;
    g.free(type);
    return app;
}

}  // namespace

int resultForLaunchError(unsigned int domain, int code)
{
    const Gio *g = gio();
    if (!g)
        return seUnknownError;
    // Spawn errors about the program itself (missing, not executable, bad folder or library) mean
    // the handler's desktop entry is unusable.
    if (domain == g->spawnErrorQuark()) {
        switch (code) {
        case G_SPAWN_ERROR_ACCES:
        case G_SPAWN_ERROR_PERM:
            return seAccessDenied;
        case G_SPAWN_ERROR_CHDIR:
        case G_SPAWN_ERROR_NOENT:
        case G_SPAWN_ERROR_NOEXEC:
        case G_SPAWN_ERROR_NAMETOOLONG:
        case G_SPAWN_ERROR_NOTDIR:
        case G_SPAWN_ERROR_INVAL:
        case G_SPAWN_ERROR_ISDIR:
        case G_SPAWN_ERROR_LIBBAD:
            return seBadAssociation;
        default:
            return seUnknownError;
        }
    }
    // Only these I/O codes are mapped; any other I/O code falls through to seUnknownError.
    if (domain == g->ioErrorQuark()) {
        if (code == G_IO_ERROR_PERMISSION_DENIED)
            return seAccessDenied;
        if (code == G_IO_ERROR_NOT_SUPPORTED || code == G_IO_ERROR_FAILED
            || code == G_IO_ERROR_NOT_FOUND || code == G_IO_ERROR_INVALID_ARGUMENT)
            return seBadAssociation;
    }
    return seUnknownError;
}

QString defaultHandlerFor(const QString &fileName)
{
    const Gio *g = gio();
    GAppInfo *app = g ? defaultApp(*g, fileName) : nullptr;
    if (!app)
        return {};
    // The id string belongs to the GAppInfo, so it is copied into a QString before the object is
    // released.
    const QString id = QString::fromUtf8(g->appId(app));
    g->unref(app);
    return id;
}

int shellExecuteOpen(const QString &file)
{
    if (file.isEmpty())
        return seFileNotFound;
    const QFileInfo info(file);
    // For a missing file, an existing parent folder gives seFileNotFound: "/tmp/x.kvl" gives 2,
    // while "/nope/x.kvl" with no "/nope" gives 3.
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? seFileNotFound : sePathNotFound;
    if (!info.isReadable())
        return seAccessDenied;

    const Gio *g = gio();
    GAppInfo *app = g ? defaultApp(*g, file) : nullptr;
    if (!app)
        return seNoAssociation;
    GFile *gfile = g->fileForPath(pathname::toBytes(info.absoluteFilePath()).constData());
    // A one-element list on the stack (data, next, prev), so nothing has to be freed after the
    // launch.
    GList files = {gfile, nullptr, nullptr};
    GError *error = nullptr;
    const bool started = g->launch(app, &files, nullptr, &error);
    int result = seStarted;
    // A failure that sets no GError still counts as failed, with seUnknownError.
    if (!started)
        result = error ? resultForLaunchError(error->domain, error->code) : seUnknownError;
    if (error)
        g->errorFree(error);
    g->unref(gfile);
    g->unref(app);
    return result;
}

}  // namespace desktop
