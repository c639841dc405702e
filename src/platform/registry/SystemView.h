#pragma once

#include "HiveFile.h"

#include <QByteArray>
#include <vector>

// The read-only keys that the system itself answers, behind the hive file.
namespace win::sysview {

// False when HOXLEY_REGISTRY_SYSTEM is "0".
bool enabled();
// True when the system view holds this key or one below it.
bool exists(const QByteArray &path);
// The key's values, in their fixed order; empty for a key of no system value.
std::vector<hive::Value> values(const QByteArray &path);

}  // namespace win::sysview
