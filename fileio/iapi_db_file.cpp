#include "fileio/iapi_db_file.h"

#include <algorithm>
#include <cstdio>

#include "fileio/deserializer_file.h"
#include "fileio/file_replacement.h"
#include "fileio/serializer_file.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"

namespace {

class DirHolder {
public:
	DirAccess *d;
	DirHolder() :
			d(DirAccess::create()) {}
	~DirHolder() {
		if (d)
			pool_delete(d);
	}
	DirHolder(const DirHolder &) = delete;
	DirHolder &operator=(const DirHolder &) = delete;
};

// A scratch block from the static pool for one text field of a header.
class FieldBuffer {
public:
	Uint8 *data;
	explicit FieldBuffer(Uint32 p_len) :
			data(static_cast<Uint8 *>(Memory::alloc_static(int(p_len), "IAPI_DB_File header field"))) {}
	~FieldBuffer() {
		if (data)
			Memory::free_static(data);
	}
	FieldBuffer(const FieldBuffer &) = delete;
	FieldBuffer &operator=(const FieldBuffer &) = delete;
};

// The id a file name stands for, or -1. Only the exact decimal text of a
// non-negative 32-bit id qualifies: "12", not "012", "12.tmp" or "-3", so
// the temporary files of a save are never taken for objects.
ObjID id_of_name(const String &p_name) {
	int len = p_name.length();
	if (len == 0 || len > 10 || (len > 1 && p_name[0] == '0'))
		return OBJ_INVALID_ID;
	Uint64 value = 0;
	for (int i = 0; i < len; i++) {
		String::CharType c = p_name[i];
		if (c < '0' || c > '9')
			return OBJ_INVALID_ID;
		value = value * 10 + Uint64(c - '0');
	}
	return value > 0x7FFFFFFF ? OBJ_INVALID_ID : ObjID(value);
}

// The longest path or type name the readers take: 0xFFFF bytes with the
// zero that ends it.
const int MAX_TEXT_BYTES = 0xFFFF - 1;
// The most dependencies and the longest creation block the readers take.
const int MAX_DEPENDENCIES = 0xFFFF;
const Uint32 MAX_CREATION_BLOCK = 0xFFFFFF;

void store_text(FileAccess *p_file, const String &p_text) {
	String::Shared utf8 = p_text.utf8();
	// The zero that ends the UTF-8 text is counted and written.
	int len = utf8.length() + 1;
	p_file->store_32(Uint32(len));
	p_file->store_buffer(reinterpret_cast<const Uint8 *>(utf8.get_data()), len);
}

// The 4 bytes of the magic as text in p_hdr (5 chars); the caller checks
// them, each with its own report.
void read_magic(FileAccess *p_file, char *p_hdr) {
	for (int i = 0; i < 5; i++)
		p_hdr[i] = 0;
	p_file->get_buffer(reinterpret_cast<Uint8 *>(p_hdr), 4);
}

// From the magic to past the path, for the readers of a stored object.
Error check_magic_and_skip_path(FileAccess *p_file) {
	char hdr[5];
	read_magic(p_file, hdr);
	FAIL_IF_V(String(hdr)!="CXID", ERR_FILE_UNRECOGNIZED);
	Uint32 len = p_file->get_32();
	FAIL_IF_V(len==0 || len>0xFFFF, ERR_FILE_CORRUPT);
	p_file->seek(p_file->get_pos() + len);
	return OK;
}

// Past the type and the dependencies, up to the creation block's length.
Error skip_type_and_dependencies(FileAccess *p_file) {
	Uint32 len = p_file->get_32();
	FAIL_IF_V(len==0 || len>0xFFFF, ERR_FILE_CORRUPT);
	p_file->seek(p_file->get_pos() + len);
	len = p_file->get_32();
	FAIL_IF_V(len>0xFFFF, ERR_FILE_CORRUPT);
	p_file->seek(p_file->get_pos() + len * 4);
	return OK;
}

// Opens the object file p_path for reading and walks it to the creation
// block's length, for the readers of the blocks.
Error open_at_creation_block(FileAccess *p_file, const String &p_path) {
	Error err = p_file->open(p_path, FileAccess::READ);
	FAIL_IF_V(err, err);
	err = check_magic_and_skip_path(p_file);
	if (err == OK)
		err = skip_type_and_dependencies(p_file);
	return err;
}

} // namespace

IAPI_DB_File::IAPI_DB_File(String p_path) :
		path(p_path) {
	printf("path is %s\n", path.utf8().get_data());
	DirHolder dir;
	FAIL_IF(!dir.d);
	bool err = dir.d->change_dir(path);
	FAIL_IF(err);
	FAIL_IF(dir.d->list_dir_begin());

	// The ids first, then the files in ascending order: when two files claim
	// the same path, the higher id has it, whatever order the directory
	// lists them in.
	List<ObjID> ids;
	bool is_dir = false;
	for (String name = dir.d->get_next(&is_dir); name != ""; name = dir.d->get_next(&is_dir)) {
		if (is_dir)
			continue;
		ObjID id = id_of_name(name);
		if (id != OBJ_INVALID_ID)
			ids.push_back(id);
	}
	dir.d->list_dir_end();

	String current = dir.d->get_current_dir();
	if (ids.size() == 0)
		return;
	// Sorted in an array: directories often list their files in order, which
	// is the slowest input for the list's own sort.
	ObjID *sorted = pool_new_array(ObjID, Uint32(ids.size()));
	if (!sorted) {
		ids.sort();
		for (const List<ObjID>::Iterator *I = ids.begin(); I; I = I->next())
			scan_file(current, I->get());
		return;
	}
	int count = 0;
	for (const List<ObjID>::Iterator *I = ids.begin(); I; I = I->next())
		sorted[count++] = I->get();
	std::sort(sorted, sorted + count);
	for (int i = 0; i < count; i++)
		scan_file(current, sorted[i]);
	pool_delete_array(sorted);
}

void IAPI_DB_File::scan_file(const String &p_dir, ObjID p_ID) {
	// One pass of the scan: the Continuing..: reports skip this file only.
	do {
		FileAccessHolder file;
		FileAccess *f = file.get();
		CONTINUE_IF(!f);
		Error err_open = f->open(p_dir + "/" + String::num(p_ID), FileAccess::READ);
		CONTINUE_IF(err_open);
		char hdr[5];
		read_magic(f, hdr);
		CONTINUE_IF(String(hdr)!="CXID");
		Uint32 len = f->get_32();
		CONTINUE_IF(len==0 || len>0xFFFF);
		FieldBuffer buffer(len);
		Uint8 *tmpbuf = buffer.data;
		CONTINUE_IF(!tmpbuf);
		f->get_buffer(tmpbuf, int(len));
		// Past the end the file yields zeros, which would end a cut path
		// as if it were whole.
		CONTINUE_IF(f->eof_reached());
		CONTINUE_IF(tmpbuf[len-1]!=0);
		String file_path;
		file_path.parse_utf8(reinterpret_cast<const char *>(tmpbuf));

		path_to_id.set(file_path, p_ID);
		id_to_path.set(p_ID, file_path);
		if (p_ID > last_id)
			last_id = p_ID;
	} while (false);
}

String IAPI_DB_File::file_path(ObjID p_ID) const {
	return path + "/" + String::num(p_ID);
}

template <class F>
Error IAPI_DB_File::write_block(FileAccess *p_file, F p_write, Uint32 p_max) {
	unsigned int start = p_file->get_pos();
	p_file->store_32(0);
	Error err = p_write();
	FAIL_IF_V(err != OK, err);
	unsigned int end = p_file->get_pos();
	FAIL_IF_V(end - start - 4 > p_max, ERR_INVALID_DATA);
	p_file->seek(start);
	p_file->store_32(end - start - 4);
	p_file->seek(end);
	return OK;
}

Error IAPI_DB_File::save(IAPIRef p_obj, String p_path) {
	BusyScope busy(this);
	FAIL_IF_V(p_path=="", ERR_BUG);
	FAIL_IF_V(p_obj.is_null(), ERR_INVALID_PARAMETER);
	IAPI *obj = p_obj.ptr();
	List<ObjID> dependencies;
	obj->get_dependency_list(&dependencies);
	String type = obj->persist_as();
	// Beyond what the scan and the readers take, the save would answer OK
	// and leave a file that no load reads and no later scan finds.
	FAIL_IF_V(p_path.utf8().length() > MAX_TEXT_BYTES, ERR_INVALID_PARAMETER);
	FAIL_IF_V(type.utf8().length() > MAX_TEXT_BYTES, ERR_INVALID_PARAMETER);
	FAIL_IF_V(dependencies.size() > MAX_DEPENDENCIES, ERR_INVALID_PARAMETER);

	FileAccessHolder file;
	FileAccess *f = file.get();
	FAIL_IF_V(!f, ERR_BUG);
	// The directory driver puts the finished file in place (FileReplacement).
	DirHolder dir;
	FAIL_IF_V(!dir.d, ERR_BUG);

	ObjID id = obj->get_ID();
	bool is_new = id == OBJ_INVALID_ID;
	// A new id is the next after the highest, and there is none after the
	// highest 32-bit id.
	if (is_new)
		id = last_id == 0x7FFFFFFF ? OBJ_INVALID_ID : last_id + 1;
	FAIL_IF_V(id == -1, FAILED);

	// Written whole under a name the scan never takes for an id, forced
	// onto the disk and renamed over the object's file: until then the
	// stored object is the earlier file, or none, exactly as it was.
	FileReplacement replacement(f, file_path(id));
	Error err = replacement.open();
	FAIL_IF_V(err, err);

	f->store_buffer(reinterpret_cast<const Uint8 *>("CXID"), 4);
	store_text(f, p_path);
	store_text(f, type);
	f->store_32(Uint32(dependencies.size()));
	for (const List<ObjID>::Iterator *I = dependencies.begin(); I; I = I->next())
		f->store_32(Uint32(I->get()));

	Serializer_File writer(f);
	err = write_block(f, [&]() { return obj->serialize_creation_params(&writer); }, MAX_CREATION_BLOCK);
	if (err == OK)
		err = write_block(f, [&]() { return obj->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE); }, 0xFFFFFFFF);
	if (err != OK) {
		replacement.cancel();
		return err;
	}
	// A byte that never reached the disk (a full disk, a size limit) may
	// show only now; the cut-short file must not replace the good one.
	bool write_failed = replacement.commit() != OK;
	FAIL_IF_V(write_failed, ERR_FILE_CANT_WRITE);

	// The id's earlier path goes to whatever a fresh scan would give it:
	// the highest other id with that path, or nobody.
	const String *old_path = id_to_path.getptr(id);
	String earlier = old_path ? *old_path : String();
	id_to_path.set(id, p_path);
	path_to_id.set(p_path, id);
	if (old_path && earlier != p_path) {
		const ObjID *owner = path_to_id.getptr(earlier);
		if (owner && *owner == id) {
			path_to_id.erase(earlier);
			ObjID heir = OBJ_INVALID_ID;
			for (const ObjID *other = id_to_path.next(nullptr); other; other = id_to_path.next(other)) {
				if (*other > heir && id_to_path.get(*other) == earlier)
					heir = *other;
			}
			if (heir != OBJ_INVALID_ID)
				path_to_id.set(earlier, heir);
		}
	}
	// An object stored elsewhere may bring a higher id than any here; a
	// later new object must not take it and write over its file.
	if (id > last_id)
		last_id = id;
	if (is_new)
		obj->set_ID(id);
	return OK;
}

Error IAPI_DB_File::load(IAPIRef p_obj, ObjID p_ID) {
	BusyScope busy(this);
	FAIL_IF_V(p_obj.is_null(), ERR_INVALID_PARAMETER);
	FileAccessHolder file;
	FileAccess *f = file.get();
	FAIL_IF_V(!f, ERR_BUG);
	Error err = open_at_creation_block(f, file_path(p_ID));
	if (err)
		return err;
	Uint32 len = f->get_32();
	FAIL_IF_V(len==0 || len>0xFFFFFF, ERR_FILE_CORRUPT);
	f->seek(f->get_pos() + len);
	f->get_32(); // the data block's length: the block runs to the end

	Deserializer_File reader(f);
	err = p_obj->deserialize(&reader);
	FAIL_IF_V(err, ERR_FILE_CORRUPT);
	// A cut block reads as zeros and empty strings: not the stored object.
	FAIL_IF_V(reader.has_run_short(), ERR_FILE_CORRUPT);
	p_obj->set_ID(p_ID);
	return OK;
}

Error IAPI_DB_File::get_type(ObjID p_ID, String &r_type) {
	FileAccessHolder file;
	FileAccess *f = file.get();
	FAIL_IF_V(!f, ERR_BUG);
	Error err = f->open(file_path(p_ID), FileAccess::READ);
	if (err)
		printf("Can't open p_ID %i\n", p_ID);
	FAIL_IF_V(err, err);
	err = check_magic_and_skip_path(f);
	if (err)
		return err;
	Uint32 len = f->get_32();
	FAIL_IF_V(len==0 || len>0xFFFF, ERR_FILE_CORRUPT);
	FieldBuffer buffer(len);
	Uint8 *tmpbuf = buffer.data;
	FAIL_IF_V(!tmpbuf, ERR_OUT_OF_MEMORY);
	f->get_buffer(tmpbuf, int(len));
	// Past the end the file yields zeros, which would end a cut name as if
	// it were whole.
	FAIL_IF_V(f->eof_reached(), ERR_FILE_CORRUPT);
	FAIL_IF_V(tmpbuf[len-1]!=0, ERR_FILE_CORRUPT);
	String type;
	type.parse_utf8(reinterpret_cast<const char *>(tmpbuf));
	r_type = type;
	return OK;
}

Error IAPI_DB_File::get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) {
	FileAccessHolder file;
	FileAccess *f = file.get();
	FAIL_IF_V(!f, ERR_BUG);
	Error err = open_at_creation_block(f, file_path(p_ID));
	if (err)
		return err;
	f->get_32(); // the creation block's length

	// Read aside and added only when whole: a cut block adds nothing.
	Table<String, Variant> params;
	Deserializer_File reader(f);
	err = IAPI::deserialize_creation_params(&reader, params);
	FAIL_IF_V(err, ERR_FILE_CORRUPT);
	FAIL_IF_V(reader.has_run_short(), ERR_FILE_CORRUPT);
	for (const String *key = params.next(nullptr); key; key = params.next(key))
		r_params.set(*key, params.get(*key));
	return OK;
}

ObjID IAPI_DB_File::get_ID(String p_path) {
	const ObjID *id = path_to_id.getptr(p_path);
	return id ? *id : OBJ_INVALID_ID;
}

String IAPI_DB_File::get_path(ObjID p_ID) {
	const String *found = id_to_path.getptr(p_ID);
	return found ? *found : String();
}

Error IAPI_DB_File::set_path(ObjID p_ID, String p_path) {
	FAIL_ALWAYS_V(ERR_UNAVAILABLE);
}

Error IAPI_DB_File::get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) {
	FAIL_ALWAYS_V(ERR_UNAVAILABLE);
}
