#pragma once

#include <QtGlobal>

// Whole reads and writes at a position of an open file descriptor: the calls are repeated
// after an interruption or a partial transfer until every byte moved.
namespace fs {

// False when the file ends before `size` bytes or a read fails.
bool readAllAt(int fd, char *data, qint64 size, qint64 offset);
// False when a write fails or writes nothing.
bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset);

}  // namespace fs
