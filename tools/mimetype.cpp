// stepvane_mimetype FILE...: the MIME type Qt's QMimeDatabase gives each
// file (name and content, as a Qt file manager asks), one "FILE<TAB>TYPE"
// line each. scripts/check-package.sh compares its answers before and after
// the package is installed.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase db;
    const QStringList files = QCoreApplication::arguments().mid(1);
    for (const QString& file : files)
        std::printf("%s\t%s\n", qPrintable(file), qPrintable(db.mimeTypeForFile(file).name()));
    return files.isEmpty() ? 2 : 0;
}
