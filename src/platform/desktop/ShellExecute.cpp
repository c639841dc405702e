// GLib first: its headers use names that Qt defines as macros.
#include <gio/gio.h>

#include "ShellExecute.h"

#include "platform/pathname/PathName.h"

#include <QFile>
#include <QFileInfo>


namespace desktop {

namespace {

GAppInfo *defaultApp(const QString &fileName)
{
    const QByteArray name = QFileInfo(fileName).fileName().toUtf8();
    gchar *type = g_content_type_guess(name.constData(), nullptr, 0, nullptr);
    GAppInfo *app = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
    g_free(type);
    return app;
}

}  // namespace

int resultForLaunchError(unsigned int domain, int code)
{
    if (domain == G_SPAWN_ERROR) {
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
    if (domain == G_IO_ERROR) {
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
    GAppInfo *app = defaultApp(fileName);
    if (!app)
        return {};
    const QString id = QString::fromUtf8(g_app_info_get_id(app));
    g_object_unref(app);
    return id;
}

int shellExecuteOpen(const QString &file)
{
    if (file.isEmpty())
        return seFileNotFound;
    const QFileInfo info(file);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? seFileNotFound : sePathNotFound;
    if (!info.isReadable())
        return seAccessDenied;

    GAppInfo *app = defaultApp(file);
    if (!app)
        return seNoAssociation;
    GFile *gfile = g_file_new_for_path(pathname::toBytes(info.absoluteFilePath()).constData());
    GList files = {gfile, nullptr, nullptr};
    GError *error = nullptr;
    const bool started = g_app_info_launch(app, &files, nullptr, &error);
    int result = seStarted;
    if (!started)
        result = error ? resultForLaunchError(error->domain, error->code) : seUnknownError;
    if (error)
        g_error_free(error);
    g_object_unref(gfile);
    g_object_unref(app);
    return result;
}

}  // namespace desktop
