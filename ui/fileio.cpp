// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole system files with POSIX calls, where the checks a
// user needs (what kind of file, how large, why a write failed) are at hand.
#include "ui/fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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

namespace {

// The length of the UTF-8 character at p (at most n bytes there), or 0 if
// the bytes there are not one: overlong forms, surrogates and code points
// beyond U+10FFFF included.
int Utf8Length(const unsigned char *p, qsizetype n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    char32_t least = 0, code = 0;
    if ((c & 0xE0) == 0xC0)
        length = 2, least = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, least = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, least = 0x10000, code = c & 0x07;
    else
        return 0;
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool StartsWith(const QByteArray &document, const char *bytes, qsizetype n)
{
    return document.size() >= n && std::equal(bytes, bytes + n, document.constData());
}

// A character that belongs to a number-like word of a document.
bool WordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '+' || c == '-' || c == '.';
}

// The strict JSON form of a number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonNumber(const QByteArray &w)
{
    qsizetype i = 0;
    const qsizetype n = w.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && w[i] >= '0' && w[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < n && w[i] == '-')
        ++i;
    if (i < n && w[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && w[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < n && (w[i] == '+' || w[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

} // namespace

QString TextProblem(const QByteArray &document)
{
    static const char kUtf32Le[] = {'\xFF', '\xFE', '\0', '\0'};
    static const char kUtf32Be[] = {'\0', '\0', '\xFE', '\xFF'};
    const QString notUtf8 = QStringLiteral("; system files are UTF-8");
    if (StartsWith(document, kUtf32Le, 4) || StartsWith(document, kUtf32Be, 4))
        return QStringLiteral("it is UTF-32 text (it starts with a UTF-32 byte order mark)") +
               notUtf8;
    if (StartsWith(document, "\xFF\xFE", 2) || StartsWith(document, "\xFE\xFF", 2))
        return QStringLiteral("it is UTF-16 text (it starts with a UTF-16 byte order mark)") +
               notUtf8;
    // Without a mark, JSON text in UTF-16 or UTF-32 shows as ASCII characters
    // each next to NUL bytes.
    if (document.size() >= 4 && document[0] != '\0' && document[1] == '\0') {
        const bool wide = document[2] == '\0' && document[3] == '\0';
        return QStringLiteral("it looks like %1 text (its first character is followed by NUL "
                              "bytes)")
                   .arg(wide ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16")) +
               notUtf8;
    }
    if (document.size() >= 4 && document[0] == '\0') {
        const bool wide = document[1] == '\0' && document[2] == '\0' && document[3] != '\0';
        if (wide || document[1] != '\0')
            return QStringLiteral("it looks like %1 text (it starts with NUL bytes)")
                       .arg(wide ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16")) +
                   notUtf8;
    }

    const auto *bytes = reinterpret_cast<const unsigned char *>(document.constData());
    const qsizetype n = document.size();
    for (qsizetype i = 0; i < n;) {
        if (bytes[i] == 0)
            return QStringLiteral("it holds a NUL byte at byte %1, which no text file has "
                                  "(is it a binary file?)")
                .arg(i);
        const int length = Utf8Length(bytes + i, n - i);
        if (length == 0)
            return QStringLiteral("it is not UTF-8 text: the byte 0x%1 at byte %2 is no part "
                                  "of a UTF-8 character (system files are UTF-8)")
                .arg(QString::number(bytes[i], 16).toUpper().rightJustified(2, QLatin1Char('0')))
                .arg(i);
        i += length;
    }
    return {};
}

QString JsonProblem(const QByteArray &document, int error, qsizetype offset, const QString &qtText)
{
    if (document.trimmed().isEmpty())
        return QStringLiteral("not JSON: the file is empty");
    if (error != QJsonParseError::IllegalNumber)
        return QStringLiteral("not JSON: a syntax error at byte %1 (%2)").arg(offset).arg(qtText);

    // Qt's parser points at the start or the end of the word it refused.
    qsizetype at = std::clamp<qsizetype>(offset, 0, document.size() - 1);
    if (!WordChar(document[at]) && at > 0 && WordChar(document[at - 1]))
        --at;
    qsizetype start = at, end = at;
    while (start > 0 && WordChar(document[start - 1]))
        --start;
    while (end < document.size() && WordChar(document[end]))
        ++end;
    const QByteArray word = document.mid(start, std::min<qsizetype>(end - start, 40));
    const QString quoted = QLatin1Char('"') + QString::fromLatin1(word) + QLatin1Char('"');

    if (JsonNumber(word)) {
        const double value = std::strtod(word.constData(), nullptr);
        if (std::isinf(value))
            return QStringLiteral("the number %1 at byte %2 is too large: not a finite double "
                                  "(their largest is about 1.8e308)")
                .arg(QString::fromLatin1(word))
                .arg(start);
        return QStringLiteral("the number %1 at byte %2 is too close to zero for a double (the "
                              "smallest is about 4.9e-324); write 0 for zero")
            .arg(QString::fromLatin1(word))
            .arg(start);
    }
    const QByteArray bare = word.startsWith('-') || word.startsWith('+') ? word.mid(1) : word;
    if (bare.compare("nan", Qt::CaseInsensitive) == 0 ||
        bare.compare("inf", Qt::CaseInsensitive) == 0 ||
        bare.compare("infinity", Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 at byte %2 is not a finite double; JSON has no such value")
            .arg(quoted)
            .arg(start);
    if (word.startsWith('+'))
        return QStringLiteral("a syntax error at byte %1: %2 is not a JSON number (a JSON number "
                              "has no plus sign)")
            .arg(start)
            .arg(quoted);
    return QStringLiteral("a syntax error at byte %1: %2 is not a JSON number")
        .arg(start)
        .arg(quoted);
}
