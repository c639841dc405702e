/*
 * Maps the .Kvl extension to a file type in the Windows registry under HKEY_CLASSES_ROOT, with an
 * open command and an icon that both point at the program, then registers the same program with
 * the desktop. It also hands files to the shell to open and turns the shell's error codes into
 * messages. Registration creates each key before writing a value into it, because the value writer
 * only opens keys. No registry status reaches the callers of RegisterArchiveType.
 */
#include "ModFileType.h"

#include "common/SettingsFile.h"
#include "common/mdbMsgBox.h"
#include "platform/desktop/ShellExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace win;

namespace {

const QString extensionKey = ".Kvl";
const QString fileTypeKey = "KvlFile";
const QString commandKey = "KvlFile\\shell\\Open in Kordavel\\command";
const QString iconKey = "KvlFile\\DefaultIcon";
constexpr REGSAM keyAccess = 0x3F;

}  // namespace

void CreateRegKey(const QString &keyName, HKEY root)
{
    HKEY key = 0;
    DWORD disposition = 0;
    RegCreateKeyEx(root, keyName.toUtf8().constData(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                   keyAccess, nullptr, &key, &disposition);
    RegCloseKey(key);
}

int32_t WriteRegValue(HKEY key, const QString &valueName, DWORD valueType, const QString &value)
{
    // The appended zero is counted in the size, so "abc" goes out as 4 bytes.
    const QByteArray data = value.toUtf8() + '\0';
    return RegSetValueEx(key, valueName.toUtf8().constData(), 0, valueType,
                         reinterpret_cast<const BYTE *>(data.constData()), DWORD(data.size()));
}

void SetRegKeyValue(const QString &keyName, const QString &valueName, const QString &value,
                    DWORD valueType)
{
    HKEY key = 0;
    RegOpenKeyEx(HKEY_CLASSES_ROOT, keyName.toUtf8().constData(), 0, keyAccess, &key);
    WriteRegValue(key, valueName, valueType, value);
    RegCloseKey(key);
}

void RegisterArchiveType(const QString &programFolder, const QString &programName)
{
    // The folder and the separator are joined as they come: a program in "/" gives "//name".
    const QString program = programFolder + "/" + programName;
    {
        // The hive is written once for all of them, and only when a value changed.
        const RegBatch batch;
        CreateRegKey(extensionKey, HKEY_CLASSES_ROOT);
        SetRegKeyValue(extensionKey, "", fileTypeKey, REG_SZ);
        // Creating the command key also creates "KvlFile" above it, which is what lets the file
        // type's own value be written below without a CreateRegKey call of its own.
        CreateRegKey(commandKey, HKEY_CLASSES_ROOT);
        CreateRegKey(iconKey, HKEY_CLASSES_ROOT);
        // For a program "/opt/app/kv" the icon value is "/opt/app/kv,0" and the command is
        // "/opt/app/kv %1".
        SetRegKeyValue(iconKey, "", program + ",0", REG_SZ);
        SetRegKeyValue(fileTypeKey, "", "Kordavel file", REG_SZ);
        SetRegKeyValue(commandKey, "", program + " %1", REG_SZ);
    }

    // This runs after the batch's scope has closed, so the registry is written first. The desktop
    // gets the cleaned path, in which "//name" becomes "/name".
    desktop::registerKvlHandler(QDir::cleanPath(program), OwnRegistration());
}

desktop::Registration OwnRegistration()
{
    return settings::InstalledProgram() ? desktop::Registration::DefaultOnly
                                        : desktop::Registration::UserFiles;
}

QString OwnDesktopFileName()
{
    // completeBaseName drops only the last suffix, so "a.b.desktop" gives "a.b".
    return QFileInfo(desktop::handlerId(OwnRegistration())).completeBaseName();
}

void RegisterArchiveType()
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    RegisterArchiveType(QCoreApplication::applicationDirPath(), self.fileName());
}

int32_t ShellOpen(const QString &file)
{
    return desktop::shellExecuteOpen(file);
}

QString ShellOpenErrorText(int32_t code)
{
    QString text;
    switch (code) {
    case 2: text = "File not found."; break;
    case 3: text = "Path not found."; break;
    case 5: text = "Access denied."; break;
    case 8: text = "Out of memory."; break;
    case 11: text = "Invalid EXE file or error in EXE image."; break;
    case 26: text = "A sharing violation occurred."; break;
    case 27: text = "Incomplete or invalid file association."; break;
    case 28: text = "DDE Time out."; break;
    case 29: text = "DDE transaction failed."; break;
    case 30: text = "DDE busy."; break;
    case 31: text = "No association for file extension."; break;
    case 32: text = "DLL not found."; break;
    default: text = "An unknown error occured."; break;
    }
    return text + " (You may have to extract the file(s) to open it.)";
}

void OpenWithAssociation(ProgramState &state, StatusLights *lights, const QString &file)
{
    const int32_t result = ShellOpen(file);
    // Any result of 32 or less, 0 and 1 included, counts as a failure. Codes not in the table show
    // the unknown-error text.
    if (result > 32)
        return;
    ShowMessage(state, lights, ShellOpenErrorText(result), msgbox::OK, msgbox::IconError);
}
