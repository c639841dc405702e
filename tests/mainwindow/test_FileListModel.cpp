/*
 * Tests FileListModel against rows built the way the list builds them. Entry records are encoded,
 * appended, and held back until flush() makes them visible rows. The tests check that each row's
 * cells match listentry::BuildRow, with file numbers counting from one. They check that sorting
 * follows the decoded name texts without regard to case, that persistent indexes follow their
 * rows, and that rowOfName finds the first exact match.
 */
#include "archive/KvlFormat.h"
#include "archive/ListEntry.h"
#include "mainwindow/FileListModel.h"

#include <QIcon>
#include <QPersistentModelIndex>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace {

// Only the name and the two given fields vary; every other field is fixed, so records differ only
// where a test needs them to.
kvl::EntryRecord recordOf(const QByteArray &name, int32_t stored = 1,
                          const QByteArray &original = "1")
{
    return {11, stored, name, "7/3/2001 17:5:9", original, "07/03/2001 18:05:12"};
}

void appendRecord(FileListModel &model, const kvl::EntryRecord &record, qint64 length = 100)
{
    const QByteArray bytes = kvl::EncodeEntryRecord(record);
    ListEntryRecord listed;
    listed.bytes = bytes;  // the model keeps its own copy
    listed.archiveLength = length;
    // The file type comes from the name's last three bytes, for example "a.txt" gives "Type of
    // txt"; the first test rebuilds the same record to get the expected row.
    listed.fileType = "Type of " + QString::fromLatin1(record.name.right(3));
    model.appendRecord(listed);
}

QStringList shownNames(FileListModel &model)
{
    // Rows appended since the last flush are not counted by rowCount, so the model is flushed
    // before it is read.
    model.flush();
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.data(model.index(r, 0), Qt::DisplayRole).toString();
    return names;
}

// The names sorted as the list sorts texts: without regard to case, equal names in the order
// they came in.
QStringList sortedAsTexts(const QStringList &names)
{
    QStringList sorted = names;
    // A stable sort keeps equal names in the order they came in, for example "README", "readme",
    // "ReadMe", which is the order the model is expected to give.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

}  // namespace

TEST(FileListModelRecords, CellsShowTheRowBuiltFromTheRecord)
{
    FileListModel model;
    const kvl::EntryRecord records[] = {
        recordOf("a.txt", 3, "3"), recordOf("Readme.TXT", 30, "007"),
        recordOf("setup.exe", 20, "10"), recordOf("Gr\xc3\xb6\xc3\x9f" "e.doc", 5, "5"),
        recordOf("caf\xe9.txt", 2, "1"),
    };
    // The archive's length changes between rows as single adds make it grow.
    const qint64 lengths[] = {1000, 1000, 2000, 2000, 1000};
    for (int i = 0; i < 5; ++i)
        appendRecord(model, records[i], lengths[i]);
    ListEntryRow given;
    given.name = "given.bin";
    given.fileType = "Given";
    given.fileNumber = "77";
    given.storedName = "given.bin";
    model.append(given);
    // count() includes rows still waiting for a flush, while rowCount() counts only the shown
    // rows, so the two differ here.
    ASSERT_EQ(model.count(), 6);
    ASSERT_EQ(model.rowCount(), 0);  // not shown until flushed

    model.flush();
    ASSERT_EQ(model.rowCount(), 6);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QByteArray bytes = kvl::EncodeEntryRecord(records[i]);
        ListEntryRecord listed;
        listed.bytes = bytes;
        listed.archiveLength = lengths[i];
        listed.fileType = "Type of " + QString::fromLatin1(records[i].name.right(3));
        // The file number passed is the one-based position, which is why the row cleared and
        // refilled below shows "1" again.
        const ListEntryRow expected = listentry::BuildRow(listed, i + 1);
        const ListEntryRow *row = model.rowAt(i);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->storedName, records[i].name);
        EXPECT_EQ(model.storedNameAt(i), records[i].name);
        QStringList cells;
        for (int c = 0; c < FileListModel::ColumnCount; ++c)
            cells << model.data(model.index(i, c), Qt::DisplayRole).toString();
        // Column 0 shows the name and the remaining columns show the row's sub-items in order.
        EXPECT_EQ(cells, QStringList{expected.name} + expected.subItems());
        EXPECT_EQ(row->icon, expected.icon);
        EXPECT_EQ(row->savedSpaceIcon, expected.savedSpaceIcon);
        EXPECT_FALSE(model.data(model.index(i, 0), Qt::DecorationRole).value<QIcon>().isNull());
    }
    EXPECT_EQ(model.rowAt(5)->fileNumber, "77");
    EXPECT_EQ(model.data(model.index(5, 1), Qt::DisplayRole).toString(), "Given");
    // Positions past the last row, or below zero, give a null row or an empty stored name instead
    // of failing.
    EXPECT_EQ(model.rowAt(6), nullptr);
    EXPECT_EQ(model.storedNameAt(5), "given.bin");
    EXPECT_TRUE(model.storedNameAt(6).isEmpty());
    EXPECT_TRUE(model.storedNameAt(-1).isEmpty());

    model.clear();
    EXPECT_EQ(model.count(), 0);
    appendRecord(model, recordOf("after.txt"));
    EXPECT_EQ(model.rowAt(0)->fileNumber, "1");
}

TEST(FileListModelRecords, SortingFollowsTheNamesTexts)
{
    // Every printable ASCII character alone and around letters, mixed with names that are not
    // ASCII (UTF-8 and Windows-1252), so that the in-place comparison of ASCII names and the
    // text comparison meet; appended in a scrambled order, some before and some after sorting
    // is switched on, with names that are equal without regard to case.
    QList<QByteArray> names;
    // This gives 95 characters with four names each, 380 in all, plus the thirteen below.
    for (char c = 0x20; c < 0x7f; ++c) {
        names << QByteArray(1, c) << QByteArray("a") + c << QByteArray(1, c) + "Z";
        names << QByteArray("A") + c + "b";
    }
    names << "\xc3\xa4.txt" << "\xc3\x84.TXT" << "\xe9t\xe9" << "\xc9T\xc9" << "zz\xc3\xbf"
          << "Z" << "z" << "README" << "readme" << "ReadMe" << "a_" << "A[" << "a{";
    std::vector<int> scramble(names.size());
    std::iota(scramble.begin(), scramble.end(), 0);
    // The list is only swapped in place, so it stays a permutation of every index.
    for (size_t i = 0; i < scramble.size(); ++i)
        std::swap(scramble[i], scramble[(i * 7919 + 13) % scramble.size()]);

    FileListModel model;
    QStringList texts;
    const size_t half = scramble.size() / 2;
    for (size_t i = 0; i < scramble.size(); ++i) {
        // Sorting is switched on halfway, so the rows already appended must be put in order then,
        // and later rows inserted in order.
        if (i == half)
            model.setSorted(true);
        const QByteArray &name = names[scramble[i]];
        appendRecord(model, recordOf(name));
        // The expected order uses the decoded display text, not the stored bytes.
        texts << kvlsupport::EntryName::fromStored(name).text();
        if (i % 50 == 0) {
            ListEntryRow given;  // a row given whole sorts among the records
            given.name = QString("Given %1").arg(i);
            model.append(given);
            texts << given.name;
        }
    }
    EXPECT_EQ(shownNames(model), sortedAsTexts(texts));

    // Sorting switched off keeps the order; a new row goes to the end.
    model.setSorted(false);
    appendRecord(model, recordOf("0 last"));
    // Although "0 last" would sort early, it stays at the end because sorting is off.
    const QStringList after = shownNames(model);
    EXPECT_EQ(after.mid(0, texts.size()), sortedAsTexts(texts));
    EXPECT_EQ(after.last(), "0 last");
}

TEST(FileListModelRecords, PersistentIndexesStayOnTheirRowsWhenSorted)
{
    FileListModel model;
    model.setSorted(true);
    for (const char *name : {"m.txt", "x.txt", "c.txt"})
        appendRecord(model, recordOf(name));
    model.flush();
    // After sorting, m, x, c shows as c, m, x, so row 2 column 3 is x.txt and row 0 is c.txt;
    // after a, b, w come in, they end on rows 5 and 2.
    const QPersistentModelIndex x(model.index(2, 3));
    const QPersistentModelIndex c(model.index(0, 0));
    for (const char *name : {"b.txt", "w.txt", "a.txt"})
        appendRecord(model, recordOf(name));
    model.flush();
    EXPECT_EQ(shownNames(model),
              QStringList({"a.txt", "b.txt", "c.txt", "m.txt", "w.txt", "x.txt"}));
    EXPECT_EQ(x.row(), 5);
    EXPECT_EQ(x.column(), 3);
    EXPECT_EQ(c.row(), 2);
    EXPECT_EQ(c.column(), 0);
}

TEST(FileListModelRecords, RowOfNameFindsTheFirstRowShowingTheName)
{
    const QList<QByteArray> names = {"b.txt", "\xc3\xa4.txt", "B.TXT", "\xe4.txt", "a.txt",
                                     "b.txt", "caf\xe9", "caf\xc3\xa9"};
    const QStringList wanted = {"b.txt", "B.TXT", "\u00e4.txt", "caf\u00e9", "a.txt",
                                "Given \xc3\xa9", "A.TXT", "b", "", "caf"};
    for (const bool sorted : {true, false}) {
        FileListModel model;
        model.setSorted(sorted);
        for (const QByteArray &name : names)
            appendRecord(model, recordOf(name));
        ListEntryRow given;
        given.name = "Given \xc3\xa9";
        model.append(given);
        model.flush();
        int found = 0;
        for (const QString &name : wanted) {
            SCOPED_TRACE(name.toStdString() + (sorted ? " sorted" : ""));
            const int row = model.rowOfName(name);
            int expected = -1;
            // The expected row comes from a scan for the first exact match, so with "b.txt" listed
            // twice the lower row is expected whether or not the model is sorted.
            for (int r = 0; r < model.rowCount() && expected < 0; ++r) {
                if (model.rowAt(r)->name == name)
                    expected = r;
            }
            EXPECT_EQ(row, expected);
            found += row >= 0;
        }
        // Four wanted names match no row: "A.TXT", "b", "" and "caf". The name must match whole
        // and in case.
        EXPECT_EQ(found, 6);
    }
}
