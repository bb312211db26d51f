// The MD5 digest as text: the published test strings and the hex form of a digest.
#include "game/misc/MD5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(MD5, DigestsTheTestStringsOfTheStandardAsLowerCaseHex)
{
    struct Case { const char* Text; const char* Digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The one const object serves every case, so a call can't depend on state left by the one
    // before.
    const brim::misc::CMD5 md5;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "text: \"" << c.Text << "\"");
        EXPECT_EQ(c.Digest, md5.GetHashString(c.Text, std::string(c.Text).size()));
    }
    // The field's empty layout; the second call shows that nothing is carried over.
    const std::vector<uint8_t> zeros(256, 0);
    // These 256 bytes are four full MD5 blocks of 64, and the padding then needs a fifth; the 80
    // byte text above takes two.
    EXPECT_EQ("348a9791dc41b89796ec3808b5b5262f", md5.GetHashString(zeros.data(), zeros.size()));
    EXPECT_EQ("348a9791dc41b89796ec3808b5b5262f", md5.GetHashString(zeros.data(), zeros.size()));
}

TEST(MD5, HexTextWritesEveryByteAsTwoDigitsInOrder)
{
    // The bytes 0x00, 0x01, 0x0a and 0x09 lose a digit if a leading zero is dropped, and those
    // from 0x80 up come out too long if they are widened as signed. The pairs 0x09, 0x90 and 0x5c,
    // 0xc5 show whether the high digit is written first.
    const uint8_t digest[16] = {0x00, 0x01, 0x0a, 0x10, 0x7f, 0x80, 0xab, 0xff,
                                0xfe, 0x09, 0x90, 0x5c, 0xc5, 0x33, 0x44, 0xe0};
    EXPECT_EQ("00010a107f80abfffe09905cc53344e0", brim::misc::CMD5::ToHexString(digest));
}

}  // namespace
