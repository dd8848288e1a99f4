#include "fileio/sqlite_statement_cache.h"

#include <cstring>

#include <sqlite3.h>

#include "os/memory.h"

namespace {

// Longer texts are prepared each time rather than kept: a statement that
// long is one of a kind (its literals could not all be taken out).
const size_t MAX_KEY = 4096;

bool is_name_byte(char p_c) {
	unsigned char c = static_cast<unsigned char>(p_c);
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}

int hex_value(char p_c) {
	if (p_c >= '0' && p_c <= '9')
		return p_c - '0';
	if (p_c >= 'a' && p_c <= 'f')
		return p_c - 'a' + 10;
	if (p_c >= 'A' && p_c <= 'F')
		return p_c - 'A' + 10;
	return -1;
}

// Where the quoted run that opens at p_at (with p_close as its closing
// character, doubled inside it for itself) ends: the index of the closing
// character, or -1 when the text ends first.
int closing_quote(const char *p_sql, int p_at, char p_close) {
	for (int i = p_at + 1; p_sql[i]; i++) {
		if (p_sql[i] != p_close)
			continue;
		if (p_close != ']' && p_sql[i + 1] == p_close) {
			i++;
			continue;
		}
		return i;
	}
	return -1;
}

bool is_blank(const char *p_text) {
	for (; p_text && *p_text; p_text++) {
		if (*p_text != ';' && *p_text != ' ' && *p_text != '\t' && *p_text != '\n' && *p_text != '\r')
			return false;
	}
	return true;
}

Uint32 hash_of(const char *p_text) {
	Uint32 hash = 2166136261u; // FNV-1a
	for (; *p_text; p_text++)
		hash = (hash ^ static_cast<unsigned char>(*p_text)) * 16777619u;
	return hash;
}

} // namespace

SQLiteStatementCache::Shape::~Shape() {
	if (text && text != room)
		Memory::free_static(text);
}

// Finds the literals and copies the text with "?" in place of each. Quoted
// names and comments are passed over as they are. A text whose literals
// cannot all be taken out (too many, one left open, a blob that is no hex)
// keeps r_shape empty: it is used as it is, and SQLite judges it.
void SQLiteStatementCache::make_shape(const char *p_sql, Shape &r_shape) {
	size_t len = strlen(p_sql);
	if (len >= 0x7FFFFFFF)
		return;
	Literal found[MAX_LITERALS];
	int count = 0;
	for (size_t i = 0; p_sql[i];) {
		char c = p_sql[i];
		bool blob = (c == 'x' || c == 'X') && p_sql[i + 1] == '\'' && (i == 0 || !is_name_byte(p_sql[i - 1]));
		if (c == '\'' || blob) {
			int open = int(blob ? i + 1 : i);
			int close = closing_quote(p_sql, open, '\'');
			if (close < 0 || count == MAX_LITERALS)
				return;
			Literal literal = { open + 1, close - open - 1, blob };
			for (int k = 0; blob && k < literal.len; k++) {
				if (literal.len % 2 || hex_value(p_sql[literal.at + k]) < 0)
					return;
			}
			found[count++] = literal;
			i = size_t(close) + 1;
		} else if (c == '"' || c == '`' || c == '[') {
			int close = closing_quote(p_sql, int(i), c == '[' ? ']' : c);
			if (close < 0)
				return;
			i = size_t(close) + 1;
		} else if (c == '-' && p_sql[i + 1] == '-') {
			i += strcspn(p_sql + i, "\n");
		} else if (c == '/' && p_sql[i + 1] == '*') {
			const char *end = strstr(p_sql + i + 2, "*/");
			if (!end)
				return;
			i = size_t(end - p_sql) + 2;
		} else if (is_name_byte(c)) {
			while (is_name_byte(p_sql[i]))
				i++;
		} else {
			i++;
		}
	}
	if (count == 0)
		return;

	char *out = len < sizeof(r_shape.room) ? r_shape.room : static_cast<char *>(Memory::alloc_static(int(len) + 1, "SQLite statement shape"));
	if (!out)
		return;
	size_t written = 0, from = 0;
	for (int k = 0; k < count; k++) {
		size_t start = size_t(found[k].at) - (found[k].blob ? 2 : 1); // the x or the opening quote
		memcpy(out + written, p_sql + from, start - from);
		written += start - from;
		out[written++] = '?';
		from = size_t(found[k].at + found[k].len) + 1;
		r_shape.literals[k] = found[k];
	}
	memcpy(out + written, p_sql + from, len - from + 1);
	r_shape.text = out;
	r_shape.count = count;
}

bool SQLiteStatementCache::bind(sqlite3_stmt *p_statement, const char *p_sql, const Shape &p_shape) {
	for (int i = 0; i < p_shape.count; i++) {
		const Literal &literal = p_shape.literals[i];
		const char *value = p_sql + literal.at;
		int rc;
		if (literal.blob) {
			int bytes = literal.len / 2;
			if (bytes == 0) {
				rc = sqlite3_bind_zeroblob(p_statement, i + 1, 0);
			} else {
				Uint8 *data = static_cast<Uint8 *>(sqlite3_malloc(bytes));
				if (!data)
					return false;
				for (int k = 0; k < bytes; k++)
					data[k] = Uint8(hex_value(value[2 * k]) << 4 | hex_value(value[2 * k + 1]));
				rc = sqlite3_bind_blob(p_statement, i + 1, data, bytes, sqlite3_free);
			}
		} else if (!memchr(value, '\'', size_t(literal.len))) {
			rc = sqlite3_bind_text(p_statement, i + 1, value, literal.len, SQLITE_TRANSIENT);
		} else {
			// '' stands for one apostrophe.
			char *text = static_cast<char *>(sqlite3_malloc(literal.len + 1));
			if (!text)
				return false;
			int n = 0;
			for (int k = 0; k < literal.len; k++) {
				text[n++] = value[k];
				if (value[k] == '\'')
					k++;
			}
			rc = sqlite3_bind_text(p_statement, i + 1, text, n, sqlite3_free);
		}
		if (rc != SQLITE_OK)
			return false;
	}
	return true;
}

bool SQLiteStatementCache::same_columns(sqlite3_stmt *p_a, sqlite3_stmt *p_b) {
	int count = sqlite3_column_count(p_a);
	if (count != sqlite3_column_count(p_b))
		return false;
	for (int i = 0; i < count; i++) {
		const char *a = sqlite3_column_name(p_a, i);
		const char *b = sqlite3_column_name(p_b, i);
		if (!a || !b || strcmp(a, b) != 0)
			return false;
	}
	return true;
}

SQLiteStatementCache::Slot *SQLiteStatementCache::find(const char *p_key, Uint32 p_hash) {
	for (Slot &slot : slots) {
		if (slot.key && slot.hash == p_hash && strcmp(slot.key, p_key) == 0)
			return &slot;
	}
	return nullptr;
}

SQLiteStatementCache::Slot *SQLiteStatementCache::make_slot(const char *p_key, Uint32 p_hash, sqlite3_stmt *p_statement, bool p_single) {
	Slot *slot = &slots[0];
	for (Slot &candidate : slots) {
		if (!candidate.key) {
			slot = &candidate;
			break;
		}
		if (candidate.last_use < slot->last_use)
			slot = &candidate;
	}
	size_t len = strlen(p_key);
	char *key = static_cast<char *>(Memory::alloc_static(int(len) + 1, "SQLite statement key"));
	if (!key)
		return nullptr;
	if (slot->key) {
		sqlite3_finalize(slot->statement);
		Memory::free_static(slot->key);
	}
	memcpy(key, p_key, len + 1);
	slot->key = key;
	slot->hash = p_hash;
	slot->statement = p_statement;
	slot->single = p_single;
	slot->last_use = uses;
	return slot;
}

sqlite3_stmt *SQLiteStatementCache::take(sqlite3 *p_db, const char *p_sql, bool *r_kept, bool *r_single) {
	*r_kept = false;
	*r_single = false;
	Shape shape;
	make_shape(p_sql, shape);
	const char *key = shape.text ? shape.text : p_sql;
	bool keep = strlen(key) <= MAX_KEY;
	Uint32 hash = keep ? hash_of(key) : 0;
	uses++;

	Slot *slot = keep ? find(key, hash) : nullptr;
	if (slot && slot->statement) {
		slot->last_use = uses;
		if (bind(slot->statement, p_sql, shape)) {
			*r_kept = true;
			*r_single = slot->single;
			return slot->statement;
		}
		release(slot->statement);
	}

	// From the text as it is, as every statement was before it had a shape.
	sqlite3_stmt *original = nullptr;
	const char *tail = nullptr;
	if (sqlite3_prepare_v2(p_db, p_sql, -1, &original, &tail) != SQLITE_OK || !original) {
		sqlite3_finalize(original);
		return nullptr;
	}
	*r_single = is_blank(tail);
	if (slot || !keep)
		return original; // a shape known to need its text, or one too long to keep

	if (shape.count == 0) {
		if (!make_slot(key, hash, original, *r_single))
			return original;
		*r_kept = true;
		return original;
	}
	// The shape stands in for the text only where SQLite takes a parameter
	// for each literal and names the result columns alike.
	sqlite3_stmt *lifted = nullptr;
	bool usable = sqlite3_prepare_v2(p_db, key, -1, &lifted, nullptr) == SQLITE_OK && lifted &&
			sqlite3_bind_parameter_count(lifted) == shape.count && same_columns(original, lifted) && bind(lifted, p_sql, shape);
	if (!usable) {
		sqlite3_finalize(lifted);
		make_slot(key, hash, nullptr, *r_single);
		return original;
	}
	if (!make_slot(key, hash, lifted, *r_single)) {
		sqlite3_finalize(lifted);
		return original;
	}
	sqlite3_finalize(original);
	*r_kept = true;
	return lifted;
}

void SQLiteStatementCache::release(sqlite3_stmt *p_statement) {
	sqlite3_reset(p_statement);
	sqlite3_clear_bindings(p_statement);
}

void SQLiteStatementCache::clear() {
	for (Slot &slot : slots) {
		if (!slot.key)
			continue;
		sqlite3_finalize(slot.statement);
		Memory::free_static(slot.key);
		slot = Slot();
	}
}

SQLiteStatementCache::~SQLiteStatementCache() {
	clear();
}
