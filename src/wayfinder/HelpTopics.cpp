/*
 * Holds the help window's topic texts in one fixed list and finds the topics that contain every
 * word of a search. findTopics returns indexes into the list helpTopics gives, so callers fetch
 * titles and texts back from that same list; the indexes stay valid because the list never changes
 * after it is built.
 */
#include "HelpTopics.h"

#include <QStringList>

const QList<HelpTopic> &helpTopics()
{
    // A function-local static is built once, on the first call, and lives to the end of the
    // program, so the returned reference stays valid; its order is the order in which the help
    // window lists topics.
    static const QList<HelpTopic> topics = {
        {"Getting started",
         "Kordavel keeps any number of files in one Kvl archive file. Choose New to create an "
         "archive or Open to open one (their dialogs offer the .Hox extension; files ending in "
         ".Kvl open from the file manager too); the list then shows its entries with their "
         "sizes, ratios and dates.\n\nThe two lights at the right of the status bar show the "
         "program's state: while it works the right one is red and the left one grey; when it "
         "is ready the left one is green and the right one grey."},
        {"New archive",
         "File, New (Ctrl+N) asks for the file name, then for the kind of the archive: plain "
         "(entries stored as they are), compressed (entries compressed with zlib), encrypted "
         "(entries enciphered with the archive key) or swap (entries stored with their bytes "
         "swapped)."},
        {"Open archive",
         "File, Open (Ctrl+O) opens an archive and lists its entries. Archives of older releases "
         "are converted first with File, Archive Convertor."},
        {"Add a file",
         "Actions, Add file (Ctrl+A) adds one file under its own name. Files without data, the "
         "open archive itself and names that could not be extracted again are refused with a "
         "message."},
        {"Add a directory",
         "Actions, Add Directory (Ctrl+D) adds every file of the chosen folder in one go. Files "
         "that could not be added are listed in the error list at the end."},
        {"Extract",
         "Actions, Extract selected file (Ctrl+E) writes the selected entry where you say, or into "
         "the extraction folder of the options. Extract All (Ctrl+I) writes every entry into one "
         "folder. An existing file of the same name is replaced."},
        {"Drag and drop",
         "Drop files from the file manager on the list to add them to the open archive. Drop an "
         "archive on it to open that archive."},
        {"Open, quick view and virus scan",
         "Open with program Association (Ctrl+S) opens a copy of the selected entry with the "
         "program your desktop uses for its kind. QuickView (Ctrl+Q) shows a copy with the viewer "
         "set in QuickView Options, and Virus Scan (Ctrl+V) hands a copy of every entry to the "
         "scanner set in Virus Scan Options."},
        {"Properties",
         "Actions, Selected file properties (Ctrl+P) shows the selected entry's sizes, dates and "
         "kind, with a preview of pictures."},
        {"Compression level",
         "Actions, Compression options (Ctrl+B) chooses how hard the entries added to compressed "
         "archives are compressed from now on: better compression takes longer."},
        {"Options",
         "File, Options sets how the list looks and sorts, where extracted files go, whether the "
         "program asks before extracting and whether the tip of the day is shown at start."},
        {"Move, copy, rename and delete",
         "File, Move Archive (F7), Copy Archive (F8), Rename Archive (Shift+F7) and Delete Archive "
         "work on the open archive file as a whole."},
        {"Archive convertor",
         "File, Archive Convertor turns an archive of an older release into an archive of this "
         "release, of the kind you choose. The old file is replaced only when every entry was "
         "converted."},
        {"Install Creator",
         "File, Install Creator builds a setup program from your program's files: the setup "
         "program unpacks them into the folder the user chooses and adds a menu entry."},
        {"File splitter",
         "File, File Splitter cuts a large file into numbered parts (.001, .002, ...) and joins "
         "such parts into the file again."},
        {"Coding utility",
         "File, Coding Utility codes a text so that it cannot be read at a glance; coding the "
         "coded text again gives it back."},
    };
    return topics;
}

QList<int> findTopics(const QString &query)
{
    // Words are split on spaces only; a query that is empty or holds only spaces gives no words,
    // and the all-words test then holds for every topic.
    const QStringList words = query.split(' ', Qt::SkipEmptyParts);
    QList<int> found;
    const QList<HelpTopic> &topics = helpTopics();
    for (int i = 0; i < topics.size(); ++i) {
        // The newline between title and text keeps a word from matching across the end of the
        // title and the start of the text.
        const QString all = topics[i].title + '\n' + topics[i].text;
        bool every = true;
        for (const QString &word : words)
            every = every && all.contains(word, Qt::CaseInsensitive);
        if (every)
            found << i;
    }
    return found;
}
