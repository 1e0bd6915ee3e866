// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole system files with POSIX calls, where the checks a
// user needs (what kind of file, how large, why a write failed) are at hand.
#include "ui/fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error) { return qt_error_string(error); }

QString Mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / double(1 << 20), 'f', bytes % (1 << 20) ? 1 : 0);
}

// What a file that is not a regular file is, in a user's words.
QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a pipe (FIFO), not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

QString TooLarge(qint64 size)
{
    return QStringLiteral("it is %1 MiB, larger than the %2 MiB a system file may have")
        .arg(Mebibytes(size), Mebibytes(kMostFileBytes));
}

// A resource built into the program: read through Qt, which alone knows them.
QString ReadResource(const QString &path, QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    if (file.size() > kMostFileBytes)
        return TooLarge(file.size());
    content = file.readAll();
    return {};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Why a write failed, in a user's words.
QString WriteFailure(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("there is no space left on the disk");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
#endif
    case EFBIG:
        return QStringLiteral("the file would be larger than the system allows");
    case 0:
        return QStringLiteral("the disk refused the write");
    default:
        return QStringLiteral("the disk refused the write (%1)").arg(SystemError(error));
    }
}

} // namespace

QString ReadWholeFile(const QString &path, QByteArray &content)
{
    if (path.startsWith(QLatin1Char(':')))
        return ReadResource(path, content);

    // Looked at before it is opened: opening a pipe for reading would wait
    // for a writer, and a device can give bytes without end.
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return QStringLiteral("it cannot be read (%1)").arg(SystemError(errno));
    if (!S_ISREG(before.st_mode))
        return KindOf(before.st_mode);
    if (before.st_size > kMostFileBytes)
        return TooLarge(before.st_size);

    // Opened without waiting, and looked at once more: the path may have
    // been replaced by something else in between.
    const Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        return QStringLiteral("it cannot be read (%1)").arg(SystemError(errno));
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0)
        return QStringLiteral("it cannot be read (%1)").arg(SystemError(errno));
    if (!S_ISREG(opened.st_mode))
        return KindOf(opened.st_mode);
    if (opened.st_size > kMostFileBytes)
        return TooLarge(opened.st_size);

    // A byte more than the size, to notice a file that grows meanwhile.
    QByteArray bytes(qsizetype(opened.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > kMostFileBytes)
                return TooLarge(got);
            bytes.resize(std::min<qsizetype>(got * 2, kMostFileBytes + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("it cannot be read (%1)").arg(SystemError(errno));
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    content = std::move(bytes);
    return {};
}

QString WriteWholeFile(const QString &path, const QByteArray &document)
{
    if (document.size() > kMostFileBytes)
        return QStringLiteral("the file would be %1 MiB, larger than the %2 MiB a system file "
                              "may have")
            .arg(Mebibytes(document.size()), Mebibytes(kMostFileBytes));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // Written and synced here with the system's own calls, whose errors say
    // why; Qt's buffered write can report a full disk as "Unknown error".
    // Not committed, the temporary file goes and the old file stays.
    const int fd = file.handle();
    qsizetype done = 0;
    while (done < document.size()) {
        const ssize_t n = ::write(fd, document.constData() + done, size_t(document.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return QStringLiteral("it could not be written whole: %1")
                .arg(WriteFailure(n < 0 ? errno : 0));
        done += n;
    }
    // Some file systems report a full disk only when the data reach it.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return QStringLiteral("it could not be written whole: %1").arg(WriteFailure(errno));
    if (!file.commit())
        return file.errorString();
    return {};
}
