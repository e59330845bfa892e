// The link framing: frames survive any split of the stream, junk and broken
// frames are skipped without losing the good frame after them.
#include "protocol/FrameCodec.h"

#include <QtTest>

using kivo::Frame;
using kivo::FrameCodec;

using Frames = QList<QPair<int, int>>;

namespace {

// The payload bytes step by 31, an odd number, so they run through the 256 byte values before
// repeating: 7, 38, 69 for size 3. A payload of 512 holds each value twice, so bytes with a
// meaning in the framing turn up inside it too.
QByteArray encoded(uint8_t type, int size) {
    Frame frame{type, {}};
    for (int i = 0; i < size; ++i) frame.payload.push_back(static_cast<uint8_t>(i * 31 + 7));
    const std::vector<uint8_t> bytes = FrameCodec::encode(frame);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The (type, size) of every frame the stream yields, fed in pieces of chunk bytes.
Frames decodeAll(const QByteArray& stream, int chunk) {
    // One codec takes the whole stream, since a frame split over pieces needs the bytes of earlier
    // feeds. chunk must be above 0 or the loop would not advance.
    FrameCodec codec;
    Frames frames;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const QByteArray piece = stream.mid(at, chunk);
        // One piece can complete several frames, so next() is asked until it returns nothing
        // before more is fed.
        codec.feed(reinterpret_cast<const uint8_t*>(piece.constData()), std::size_t(piece.size()));
        while (const std::optional<Frame> frame = codec.next()) frames.append({frame->type, int(frame->payload.size())});
    }
    return frames;
}

}  // namespace

class FrameCodecTest : public QObject {
    Q_OBJECT

private slots:
    void decode_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Frames>("frames");
        const QByteArray good = encoded(0x82, 3);
        QByteArray badChecksum = encoded(0x83, 5);
        // XOR with a nonzero value changes the last byte whatever it was.
        badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0x55);
        QByteArray oversized = encoded(0x84, 2);
        oversized[3] = char(0x7f);
        QTest::newRow("empty payload") << encoded(0x81, 0) << Frames{{0x81, 0}};
        QTest::newRow("largest payload") << encoded(0x87, 512) << Frames{{0x87, 512}};
        QTest::newRow("two frames") << good + encoded(0x81, 0) << Frames{{0x82, 3}, {0x81, 0}};
        QTest::newRow("junk before") << QByteArray("\x01\xa5\xa5junk", 7) + good << Frames{{0x82, 3}};
        QTest::newRow("bad checksum") << badChecksum + good << Frames{{0x82, 3}};
        QTest::newRow("length too large") << oversized + good << Frames{{0x82, 3}};
        QTest::newRow("cut short") << good.left(good.size() - 1) << Frames{};
    }
    void decode() {
        QFETCH(QByteArray, stream);
        QFETCH(Frames, frames);
        // A chunk of 1 splits the stream between all its bytes; the last size hands it over in a
        // single feed.
        for (int chunk : {1, 2, 7, int(stream.size()) + 1}) QCOMPARE(decodeAll(stream, chunk), frames);
    }

    void encodeCutsOversizedPayload() {
        const QByteArray bytes = encoded(0x87, 600);
        // Of the 600 payload bytes 512 remain, and the cut frame must still decode.
        QCOMPARE(bytes.size(), qsizetype(FrameCodec::kHeaderSize + FrameCodec::kMaxPayload + 1));
        QCOMPARE(decodeAll(bytes, 64), (Frames{{0x87, 512}}));
    }
};

QTEST_GUILESS_MAIN(FrameCodecTest)
#include "FrameCodecTest.moc"
