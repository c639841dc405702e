// One ZIP operation per run, for bench/run.d/50-zip.sh:
//   zip_bench data <folder> <files> <MiB>   writes the files, half text and half noise
//   zip_bench zip <archive> <folder>        CGZipFiles of the folder, recursed
//   zip_bench unzip <archive> <folder>      CGUnzipFiles of the archive into the folder
// The libraries are taken from the program folder ($HOXLEY_PROGRAM_DIR).
#include "installcreator/zip/CGUnzipFiles.h"
#include "installcreator/zip/CGZipFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// No questions in a benchmark: nothing is replaced on a question, no password is given.
class NoPrompts : public ZipPrompts {
public:
    Answer askYesNoCancel(const QString &, const QString &) override { return Answer::No; }
    QString askPassword(const QString &) override { return {}; }
};

QByteArray fileBytes(int index, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    if (index % 2 == 0) {
        for (int line = 0; bytes.size() < size; ++line)
            bytes += "file " + QByteArray::number(index) + " line " + QByteArray::number(line)
                + ": the quick brown fox jumps over the lazy dog\n";
    } else {
        uint64_t x = 0x9e3779b97f4a7c15ull * uint64_t(index + 1);
        while (bytes.size() < size) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            bytes.append(reinterpret_cast<const char *>(&x), sizeof x);
        }
    }
    bytes.truncate(size);
    return bytes;
}

int writeData(const QString &folder, int files, qint64 mib)
{
    const qint64 each = mib * 1024 * 1024 / files;
    for (int i = 0; i < files; ++i) {
        const QString sub = QString("%1/d%2").arg(folder).arg(i % 10);
        QDir().mkpath(sub);
        QFile f(QString("%1/f%2.dat").arg(sub).arg(i, 4, 10, QChar('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(fileBytes(i, each)) != each)
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "data")
        return writeData(args[2], args[3].toInt(), args[4].toLongLong());
    if (args.size() != 4 || (args[1] != "zip" && args[1] != "unzip")) {
        std::fprintf(stderr, "usage: zip_bench data|zip|unzip ...\n");
        return 2;
    }
    NoPrompts prompts;
    CodeModule module(prompts);
    int32_t result = 0;
    if (args[1] == "zip") {
        CGZipFiles zip(module);
        zip.setZipFileName(args[2]);
        zip.setRecurseFolders(true);
        zip.AddFile(args[3]);
        result = zip.MakeZipFile();
        if (result)
            std::fprintf(stderr, "%s\n", qPrintable(zip.GetLastMessage()));
    } else {
        CGUnzipFiles unzip(module);
        result = unzip.Unzip(args[2], args[3]);
        if (result)
            std::fprintf(stderr, "%s\n", qPrintable(unzip.GetLastMessage()));
    }
    return result ? 1 : 0;
}
