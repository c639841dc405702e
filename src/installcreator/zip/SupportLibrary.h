#pragma once

#include <QString>
#include <QStringList>

// A support library loaded at run time, as LoadLibrary and GetProcAddress served the Windows
// program: found by its file name, without regard to case, in the known folders only, and loaded
// by that absolute path at the first call that needs it; never by bare name through a search
// path. Once loaded it stays loaded for the life of the program.
class SupportLibrary {
public:
    explicit SupportLibrary(QString fileName);
    SupportLibrary(const SupportLibrary &) = delete;
    SupportLibrary &operator=(const SupportLibrary &) = delete;

    // The address of the function, loading the library first when it is not loaded yet. Raises
    // vb::Error 53 "File not found: <file name>" when no known folder holds the library, 48
    // "Error in loading DLL: <file name>" when it cannot be loaded, and 453 "Can't find DLL
    // entry point <function> in <file name>" when it has no such function.
    void *function(const char *name);
    template<typename F>
    F bind(const char *name)
    {
        return reinterpret_cast<F>(function(name));
    }

    const QString &fileName() const { return fileName_; }

    // The folders searched, in order: the program folder ($HOXLEY_PROGRAM_DIR, else the
    // running program's folder), then the system folders ($HOXLEY_SYSTEM_DIR, by default
    // ~/.local/lib/hoxley-system, and $HOXLEY_LEGACY_SYSTEM_DIR, by default the same).
    static QStringList folders();
    // The full path of the regular file called `fileName` in the first folder that holds one,
    // the name compared without regard to case (an exact match first); empty when none does.
    static QString find(const QString &fileName);

private:
    QString fileName_;
    void *handle_ = nullptr;
};
