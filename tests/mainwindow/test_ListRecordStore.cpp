#include "archive/KvlFormat.h"
#include "mainwindow/ListRecordStore.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

QByteArray recordOf(const QByteArray &name, const QByteArray &created,
                    const QByteArray &original, const QByteArray &added)
{
    return kvl::EncodeEntryRecord({0x01020304, -7, name, created, original, added});
}

}  // namespace

// Every record comes back byte for byte, whether its texts were stored whole or refer to an
// earlier record's, also once later records have filled further chunks.
TEST(ListRecordStore, RecordsComeBackAsAdded)
{
    const QByteArray longText(255, '\xe9');
    const std::vector<QByteArray> records = {
        recordOf("a.txt", "7/3/2001 17:5:9", "1", "07/03/2001 18:05:12"),
        recordOf("b.txt", "7/3/2001 17:5:9", "1", "07/03/2001 18:05:12"),
        recordOf("caf\xe9.txt", "7/3/2001 17:5:10", "1234", "07/03/2001 18:05:12"),
        recordOf("\xff\x80\xc3", "7/3/2001 17:5:9", "1234", "07/03/2001 18:05:12"),
        recordOf("short", "abc", "abc", ""),
        recordOf("shorter", "abc", "abc", ""),
        recordOf("four", "abcd", "abcd", "abcd"),
        recordOf("four again", "abcd", "abcd", "abcd"),
        recordOf("n\xc3\xa4me", "\xfe\xfe\xfe\xfe\xfe", "99", "\x80\x81\x82\x83\x84"),
        recordOf(longText, longText, longText, longText),
        recordOf("long 2", longText, longText, longText),
        recordOf("", "", "", ""),
    };
    ListRecordStore store;
    std::vector<ListRecordStore::Handle> handles;
    std::vector<QByteArray> added;
    // About 3 MiB of records, so that chunks fill and texts refer across them.
    for (int round = 0; round < 3000; ++round) {
        const QByteArray &record = records[size_t(round) % records.size()];
        handles.push_back(store.add(record));
        added.push_back(record);
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(store.record(handles[i]), added[i]);
        const qsizetype nameEnd = added[i].indexOf('\0', 8);
        EXPECT_EQ(QByteArray(store.name(handles[i])), added[i].mid(8, nameEnd - 8));
    }

    // A record cut short gets the terminators its texts lack; a cleared store starts anew.
    const QByteArray whole = recordOf("cut.txt", "7/3/2001 17:5:9", "1", "07/03/2001");
    EXPECT_EQ(store.record(store.add(QByteArrayView(whole).chopped(1))), whole);
    EXPECT_EQ(store.record(store.add(QByteArrayView(whole).first(12))),
              whole.first(12) + QByteArray(4, '\0'));
    store.clear();
    EXPECT_EQ(store.record(store.add(records[1])), records[1]);
}
