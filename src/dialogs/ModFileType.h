#pragma once

#include "platform/desktop/DesktopBridge.h"
#include "platform/registry/WinRegistry.h"

#include <QString>
#include <cstdint>

class StatusLights;
struct ProgramState;

// Registration of the archive file type and opening a file with its associated program.

// Writes the ".Kvl" file type under HKEY_CLASSES_ROOT for the running program, then registers
// it with the desktop. Never reports anything.
void RegisterArchiveType();
// The same for a program file `programName` in `programFolder`.
void RegisterArchiveType(const QString &programFolder, const QString &programName);

// How the running program registers with the desktop: an installed one brought its desktop
// files with it, a build-tree run writes its own under names of their own.
desktop::Registration OwnRegistration();
// The id of the desktop entry the running program is started under, for its windows.
QString OwnDesktopFileName();

// Creates the key and every missing key above it; results are ignored.
void CreateRegKey(const QString &keyName, win::HKEY root);
// Writes one value of a key under HKEY_CLASSES_ROOT; results are ignored.
void SetRegKeyValue(const QString &keyName, const QString &valueName, const QString &value,
                    win::DWORD valueType);
// Writes a REG_SZ value with its terminating zero counted; returns the registry's status.
int32_t WriteRegValue(win::HKEY key, const QString &valueName, win::DWORD valueType,
                      const QString &value);

// Hands the file to its associated program; above 32 when it was started, else a shell
// error code.
int32_t ShellOpen(const QString &file);
// The message shown for a shell error code, the extraction hint included.
QString ShellOpenErrorText(int32_t code);
// Opens the file with its associated program; a failure is explained in the message box.
void OpenWithAssociation(ProgramState &state, StatusLights *lights, const QString &file);
