// The byte form of values (Variant::serialize into a SerializerArray, and back
// through a DeserializerBuffer) against a plain std::vector<uint8_t> encoder
// and decoder of the same bytes, in one run:
//
//   real_array     a REAL_ARRAY of 1 MiB (131,072 doubles)
//   variant_array  a VARIANT_ARRAY of 100,000 values, INT and REAL by turns
//
// The plain side writes and reads exactly the engine's bytes (the program
// checks that first) into a std::vector<double>, or a std::vector of a small
// tagged value; it reads the doubles by copying their bytes, as a decoder
// for a little-endian host would. After the table it prints the
// engine/plain ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "bench/second_thread.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "types/variant.h"

namespace {

const int REAL_COUNT = (1 << 20) / 8;
const int VARIANT_COUNT = 100000;

// Multiples of a quarter from -1000 up, which a double holds exactly, so both sides start from the
// same bit patterns.
double real_at(int p_index) {
	return p_index * 0.25 - 1000.0;
}

Variant make_real_array() {
	DVector<double> values;
	values.resize(REAL_COUNT);
	// The elements are written through data() only between write_lock and unlock, and the lock is
	// released before the array goes into the Variant.
	values.write_lock();
	for (int i = 0; i < REAL_COUNT; i++)
		values.data()[i] = real_at(i);
	values.unlock();
	Variant v;
	v.set_real_array(values);
	return v;
}

Variant make_variant_array() {
	DVector<Variant> values;
	values.resize(VARIANT_COUNT);
	values.write_lock();
	for (int i = 0; i < VARIANT_COUNT; i++)
		values.data()[i] = i % 2 ? Variant(real_at(i)) : Variant(Sint32(i));
	values.unlock();
	Variant v;
	v.set_variant_array(values);
	return v;
}

const Variant &real_array() {
	// Built on the first call, which main makes after pools(), and never deleted, so no Variant
	// destructor runs for it at exit.
	static const Variant *v = new Variant(make_real_array());
	return *v;
}

const Variant &variant_array() {
	static const Variant *v = new Variant(make_variant_array());
	return *v;
}

// Serializes the value and copies the result into a std::vector, so that it can be compared with
// the plain encoder's output and read back without holding a lock.
std::vector<Uint8> engine_bytes(const Variant &p_value) {
	SerializerArray writer;
	p_value.serialize(&writer);
	DVector<Uint8> array = writer.get_array();
	std::vector<Uint8> bytes(size_t(array.size()));
	array.lock();
	memcpy(bytes.data(), array.data(), bytes.size());
	array.unlock();
	return bytes;
}

/* The plain encoder and decoder */

void put_u8(std::vector<Uint8> &r_out, Uint8 p_value) {
	r_out.push_back(p_value);
}

void put_u32(std::vector<Uint8> &r_out, Uint32 p_value) {
	// Lowest byte first on any host: 0x12345678 is written as 78 56 34 12.
	Uint8 bytes[4] = { Uint8(p_value), Uint8(p_value >> 8), Uint8(p_value >> 16), Uint8(p_value >> 24) };
	r_out.insert(r_out.end(), bytes, bytes + 4);
}

void put_double(std::vector<Uint8> &r_out, double p_value) {
	Uint64 bits;
	// Copying the bytes gives the double's bit pattern without breaking the aliasing rules; the
	// shifts below then fix the byte order, so 1.0 ends in F0 3F.
	memcpy(&bits, &p_value, 8);
	Uint8 bytes[8];
	for (int i = 0; i < 8; i++)
		bytes[i] = Uint8(bits >> (8 * i));
	r_out.insert(r_out.end(), bytes, bytes + 8);
}

// The type says which union member is set: integer for Variant::INT, real for Variant::REAL.
// Reading the other one is not valid.
struct PlainValue {
	Uint8 type;
	union {
		Sint32 integer;
		double real;
	};
};

// A cursor over bytes it does not own, which must outlive it. A read that would pass the end
// returns 0, leaves the cursor where it is and clears ok, which no later read sets again.
struct Reader {
	const Uint8 *at;
	const Uint8 *end;
	bool ok = true;
	Uint8 u8() {
		if (end - at < 1)
			return ok = false;
		return *at++;
	}
	Uint32 u32() {
		if (end - at < 4)
			return ok = false;
		// Each byte is widened before its shift; a plain Uint8 would be promoted to int, where a
		// high byte shifted by 24 can reach the sign bit.
		Uint32 v = Uint32(at[0]) | Uint32(at[1]) << 8 | Uint32(at[2]) << 16 | Uint32(at[3]) << 24;
		at += 4;
		return v;
	}
	double real() {
		if (end - at < 8)
			return ok = false;
		Uint64 bits = 0;
		for (int i = 0; i < 8; i++)
			bits |= Uint64(at[i]) << (8 * i);
		at += 8;
		double v;
		memcpy(&v, &bits, 8);
		return v;
	}
};

// One type byte, a 4-byte count, then 8 bytes per value: 5 + 131072 * 8 = 1048581 bytes for the
// benchmark's array.
std::vector<Uint8> plain_encode_reals(const std::vector<double> &p_values) {
	std::vector<Uint8> out;
	put_u8(out, Variant::REAL_ARRAY);
	put_u32(out, Uint32(p_values.size()));
	for (double v : p_values)
		put_double(out, v);
	return out;
}

// Here each element carries its own type byte, so an INT takes 5 bytes and a REAL 9: 5 + 50000 * 5
// + 50000 * 9 = 700005 bytes in all.
std::vector<Uint8> plain_encode_values(const std::vector<PlainValue> &p_values) {
	std::vector<Uint8> out;
	put_u8(out, Variant::VARIANT_ARRAY);
	put_u32(out, Uint32(p_values.size()));
	for (const PlainValue &v : p_values) {
		put_u8(out, v.type);
		// Whatever is not INT is written as a double, which is enough because plain_values makes
		// only INT and REAL.
		if (v.type == Variant::INT)
			put_u32(out, Uint32(v.integer));
		else
			put_double(out, v.real);
	}
	return out;
}

std::vector<double> plain_reals() {
	std::vector<double> values(REAL_COUNT);
	for (int i = 0; i < REAL_COUNT; i++)
		values[size_t(i)] = real_at(i);
	return values;
}

std::vector<PlainValue> plain_values() {
	std::vector<PlainValue> values(VARIANT_COUNT);
	for (int i = 0; i < VARIANT_COUNT; i++) {
		values[size_t(i)].type = Uint8(i % 2 ? Variant::REAL : Variant::INT);
		if (i % 2)
			values[size_t(i)].real = real_at(i);
		else
			values[size_t(i)].integer = i;
	}
	return values;
}

/* Writing */

void BM_engine_real_array_write(benchmark::State &p_state) {
	const Variant &value = real_array();
	for (auto _ : p_state) {
		// A new writer for each iteration, so the time includes building its buffer from nothing,
		// as the plain encoder does with its vector.
		SerializerArray writer;
		value.serialize(&writer);
		benchmark::DoNotOptimize(writer.get_array());
	}
}
BENCHMARK(BM_engine_real_array_write)->Unit(benchmark::kMicrosecond);

void BM_plain_real_array_write(benchmark::State &p_state) {
	// Prepared outside the loop, so only the encoding is timed.
	std::vector<double> values = plain_reals();
	for (auto _ : p_state)
		benchmark::DoNotOptimize(plain_encode_reals(values));
}
BENCHMARK(BM_plain_real_array_write)->Unit(benchmark::kMicrosecond);

void BM_engine_variant_array_write(benchmark::State &p_state) {
	const Variant &value = variant_array();
	for (auto _ : p_state) {
		SerializerArray writer;
		value.serialize(&writer);
		benchmark::DoNotOptimize(writer.get_array());
	}
}
BENCHMARK(BM_engine_variant_array_write)->Unit(benchmark::kMicrosecond);

void BM_plain_variant_array_write(benchmark::State &p_state) {
	std::vector<PlainValue> values = plain_values();
	for (auto _ : p_state)
		benchmark::DoNotOptimize(plain_encode_values(values));
}
BENCHMARK(BM_plain_variant_array_write)->Unit(benchmark::kMicrosecond);

/* Reading */

void engine_read(benchmark::State &p_state, const Variant &p_value) {
	std::vector<Uint8> bytes = engine_bytes(p_value);
	for (auto _ : p_state) {
		DeserializerBuffer reader(bytes.data(), int(bytes.size()));
		Variant value;
		if (value.deserialize(&reader) != OK)
			p_state.SkipWithError("read failed");
		benchmark::DoNotOptimize(value);
	}
}

void BM_engine_real_array_read(benchmark::State &p_state) {
	engine_read(p_state, real_array());
}
BENCHMARK(BM_engine_real_array_read)->Unit(benchmark::kMicrosecond);

// The doubles' bytes are already in this host's order: one copy.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the plain decoder copies little-endian doubles as they are");

void BM_plain_real_array_read(benchmark::State &p_state) {
	std::vector<Uint8> bytes = plain_encode_reals(plain_reals());
	for (auto _ : p_state) {
		Reader reader{ bytes.data(), bytes.data() + bytes.size() };
		// Steps over the array's type byte; the count follows it.
		reader.u8();
		Uint32 count = reader.u32();
		// Dividing the bytes left avoids the 32-bit wrap that count * 8 could have: a count of
		// 0x20000000 would give 0.
		if (count > Uint32(reader.end - reader.at) / 8)
			p_state.SkipWithError("count refused");
		std::vector<double> values(count);
		memcpy(values.data(), reader.at, size_t(count) * 8);
		benchmark::DoNotOptimize(values.data());
	}
}
BENCHMARK(BM_plain_real_array_read)->Unit(benchmark::kMicrosecond);

void BM_engine_variant_array_read(benchmark::State &p_state) {
	engine_read(p_state, variant_array());
}
BENCHMARK(BM_engine_variant_array_read)->Unit(benchmark::kMicrosecond);

void BM_plain_variant_array_read(benchmark::State &p_state) {
	std::vector<Uint8> bytes = plain_encode_values(plain_values());
	for (auto _ : p_state) {
		Reader reader{ bytes.data(), bytes.data() + bytes.size() };
		reader.u8();
		Uint32 count = reader.u32();
		// A looser bound than for the doubles, since elements differ in size: each takes at least
		// its type byte, so there cannot be more elements than bytes left.
		if (count > Uint32(reader.end - reader.at))
			p_state.SkipWithError("count refused");
		std::vector<PlainValue> values(count);
		for (Uint32 i = 0; i < count; i++) {
			// The type must be read first, because it decides whether 4 or 8 bytes follow.
			values[i].type = reader.u8();
			if (values[i].type == Variant::INT)
				values[i].integer = Sint32(reader.u32());
			else
				values[i].real = reader.real();
		}
		benchmark::DoNotOptimize(values.data());
	}
}
BENCHMARK(BM_plain_variant_array_read)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
	pools();
	SecondThread second_thread;
	// Both sides must be measured on the same bytes.
	if (engine_bytes(real_array()) != plain_encode_reals(plain_reals()) || engine_bytes(variant_array()) != plain_encode_values(plain_values())) {
		// The comparison covers both length and content and comes before any timing, so a mismatch
		// ends the program without figures. It also builds both shared Variants, which the
		// benchmarks then reuse.
		fprintf(stderr, "the plain encoder does not write the engine's bytes\n");
		return 1;
	}
	return run_benchmarks(argc, argv, "BM_engine_", "BM_plain_", false, [](const RatioReporter &p_reporter, std::ostream &p_out) {
		// The benchmarks pair up by the name after the prefix, such as real_array_read, so a new
		// one needs a partner of the same name on the other side to get a ratio.
		p_reporter.print_ratios(p_out, "engine/plain time ratios (below 1: the engine is faster)");
	});
}
