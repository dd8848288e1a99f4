/*
 * Checks that MD5 digests computed from a raw buffer, a DVector and a file agree with one another
 * and with known values, and that a digest converts to and from its 32 hex digits. The helpers
 * take a test from bytes to digest to text. The file cases open their file through the global
 * FileAccess::create_func, so replacing it decides which file class the checksum reads from. A
 * zero digest stands for a file that could not be read, and the expected reports tell which step
 * gave up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/posix/file_access_posix.h"
#include "fileio/md5_checksum.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/wrapping_file.h"

class MD5Test : public FileioTest {
protected:
	static std::string hex(const MD5Checksum::Digest &p_digest) {
		String::Shared text = p_digest.as_string().utf8();
		return text.get_data();
	}
	static MD5Checksum::Digest of(const std::string &p_bytes) {
		return MD5Checksum::compute(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size()));
	}
};

TEST_F(MD5Test, MatchesTheRfc1321Suite) {
	std::string digits;
	// Eight rounds of ten digits make 80 bytes, the one input here that fills more than a single
	// 64-byte block.
	for (int i = 0; i < 8; i++)
		digits += "1234567890";
	struct Case {
		std::string input;
		const char *digest;
	};
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ "a", "0cc175b9c0f1b6a831c399e269772661" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
		{ digits, "57edf4a22be3c955ac49da2e2107b67a" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		EXPECT_EQ(hex(of(c.input)), c.digest);
	}
	EXPECT_FALSE(of("").is_zero()); // the empty message has a digest too
}

TEST_F(MD5Test, BufferAndFileDigestsAgreeAcrossPieces) {
	// Lengths around the 64-byte block and 256-byte read boundaries.
	for (int len : { 0, 55, 56, 63, 64, 65, 255, 256, 257, 1000 }) {
		// Padding adds one byte and an 8-byte length: 55 bytes still fit one block (55 + 1 + 8 =
		// 64), while 56 spill into a second.
		SCOPED_TRACE(len);
		std::string bytes;
		// 37 is odd, so 256 bytes in a row all differ (11, 48, 85, ...), and a block skipped or
		// taken twice within them changes the digest.
		for (int i = 0; i < len; i++)
			bytes += char((i * 37 + 11) & 0xFF);
		dir.write_file("data.bin", bytes);

		DVector<Uint8> vector;
		vector.resize(len);
		for (int i = 0; i < len; i++)
			vector.set(i, Uint8(bytes[size_t(i)]));

		MD5Checksum::Digest direct = of(bytes);
		EXPECT_TRUE(MD5Checksum::compute(vector) == direct);
		EXPECT_TRUE(MD5Checksum::compute(path("data.bin")) == direct);
	}
}

TEST_F(MD5Test, FileThatCannotBeReadGivesZero) {
	{
		ReportRecorder recorder;
		EXPECT_TRUE(MD5Checksum::compute(path("missing")).is_zero());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' err != OK ' failed. returned: ret" });
	}
	// With no create function there is no file object at all, so the check on f fails before
	// anything is opened.
	FileAccess::create_func = nullptr;
	ReportRecorder recorder;
	EXPECT_TRUE(MD5Checksum::compute(path("missing")).is_zero());
	EXPECT_TRUE(recorder.has("Condition ' !f ' failed. returned: ret"));
}

TEST_F(MD5Test, DigestText) {
	EXPECT_EQ(hex(MD5Checksum::ZERO), std::string(32, '0'));
	EXPECT_TRUE(MD5Checksum::Digest(MD5Checksum::ZERO.as_string()).is_zero());

	MD5Checksum::Digest abc = of("abc");
	EXPECT_TRUE(MD5Checksum::Digest(String("900150983cd24fb0d6963f7d28e17f72")) == abc);
	EXPECT_TRUE(MD5Checksum::Digest(String("900150983CD24FB0D6963F7D28E17F72")) == abc);

	struct Case {
		const char *text;
		std::vector<std::string> reports;
		bool zero;
	};
	const Case cases[] = {
		{ "900150983cd24fb0d6963f7d28e17f7", { "Condition ' p_str.size() != 32 ' failed." }, true },
		{ "900150983cd24fb0d6963f7d28e17f722", { "Condition ' p_str.size() != 32 ' failed." }, true },
		{ "", { "Condition ' p_str.size() != 32 ' failed." }, true },
		{ "g00150983cd24fb0d6963f7d28e17f72", { "Invalid character" }, false },
		{ "0000000000000000000000000000000z", { "Invalid character" }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Starting from a digest that is not zero shows what from_string leaves behind. A wrong
		// length clears it; a bad character is reported but the other digits still count, so
		// "g001..." is not zero while 31 zeros and a "z" are.
		MD5Checksum::Digest digest = abc;
		ReportRecorder recorder;
		digest.from_string(String(c.text));
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(digest.is_zero(), c.zero);
	}
}

// A file's length and positions are 32 bits wide: past 4 GiB they wrap, and
// get_len answers less than the file holds. The digest still covers every
// byte up to the end; a file whose read the system refuses has none.
TEST_F(MD5Test, FilesAreDigestedToTheirEnd) {
	std::string bytes;
	// i * 7 alone repeats every 256 bytes; i >> 9 changes every 512, so distant pieces of the file
	// differ.
	for (int i = 0; i < 40000; i++)
		bytes += char((i * 7) ^ (i >> 9));
	WrappingFile::source() = bytes;
	FileAccess::create_func = WrappingFile::create;
	EXPECT_TRUE(MD5Checksum::compute(String("big")) == of(bytes));
	WrappingFile::source().clear();

	FileAccessPosix::register_driver();
	ReportRecorder recorder;
	// On Linux this file opens, but nothing is mapped at address 0, so the first read fails. That
	// reaches the read check, not the open check.
	EXPECT_TRUE(MD5Checksum::compute(String("/proc/self/mem")).is_zero());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' f->get_error() == ERR_FILE_CANT_READ ' failed. returned: ret" });
}
