// SPDX-License-Identifier: GPL-3.0-or-later
// The system files' way to and from the disk, and the plain words for what can
// go wrong on it: reading only regular files of a bounded size, never
// blocking; writing whole or not at all, naming the cause the system gives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The largest system file the program reads, and writes: 64 MiB. A system of
// the most bodies a universe holds takes about 3 MiB with ordinary names, so
// this leaves room for long names, and reading, parsing and the trial drawing
// of such a file stay within a few hundred megabytes of memory.
constexpr qint64 kMostFileBytes = qint64(64) << 20;

// Reads a whole file: a regular file (a symbolic link to one included) or one
// of the program's resources, of at most kMostFileBytes. Anything else (a
// folder, a pipe, a device, a socket) is refused before a byte is read, and no
// read ever waits for a writer. Returns what is wrong (a short phrase for a
// message), or an empty string with content filled. An allocation that fails
// throws std::bad_alloc.
QString ReadWholeFile(const QString &path, QByteArray &content);

// Writes document to path through a temporary file that replaces the old one
// only once it is complete and on the disk, so the old file stays whole when
// the write fails part-way. Returns what is wrong, naming the cause the system
// gives (no space left, the quota used up), or an empty string.
QString WriteWholeFile(const QString &path, const QByteArray &document);
