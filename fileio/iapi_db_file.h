// IAPI_DB_File: the object database as a directory of files, one per object,
// named with the decimal text of its id ("0", "12"; no leading zeros, no
// extension). Every integer is an unsigned 32-bit little-endian word:
//
//   "CXID"
//   Lp  path, UTF-8, then a zero byte        (Lp = bytes + 1, 1..0xFFFF)
//   Lt  type (persist_as), UTF-8, then zero  (Lt = bytes + 1, 1..0xFFFF)
//   Nd  Nd ids of the objects it depends on  (0..0xFFFF)
//   Lc  creation parameters                  (1..0xFFFFFF bytes)
//   Ld  property data, usage USAGE_SERIALIZE
//
// The two blocks are what the object writes through a Serializer_File.
//
// The tables of paths and ids are built once, by scanning the directory at
// construction, and then follow every save made through this object; files
// that others write later are not seen. A save writes the whole file under a
// temporary name that the scan never takes for an id and renames it over the
// object's file only once complete, so a failed save leaves the stored
// object as it was. set_path and get_listing are not available here.
//
// Invariants: id_to_path holds the path stored in each object file;
// path_to_id gives a path to one of the ids that carry it (at the scan the
// highest, after a save the saved object), and never to an id whose file no
// longer carries it; last_id is the highest id in use, -1 when none.
#pragma once

#include "fileio/iapi_db.h"

class FileAccess;

class IAPI_DB_File : public IAPI_DB {
	String path; // the directory
	Table<String, ObjID> path_to_id;
	Table<ObjID, String> id_to_path;
	ObjID last_id = OBJ_INVALID_ID;

	String file_path(ObjID p_ID) const;
	// Adds the object file of p_ID in the directory p_dir to the tables; a
	// file that is not an object file is reported and skipped.
	void scan_file(const String &p_dir, ObjID p_ID);
	// Writes the placeholder of a block's length, lets p_write fill the
	// block, then patches the length in; ERR_INVALID_DATA (reported) for a
	// block longer than p_max bytes, which the readers would not take.
	template <class F>
	Error write_block(FileAccess *p_file, F p_write, Uint32 p_max);

public:
	Error save(IAPIRef p_obj, String p_path) override;
	Error load(IAPIRef p_obj, ObjID p_ID) override;
	Error get_type(ObjID p_ID, String &r_type) override;
	ObjID get_ID(String p_path) override;
	String get_path(ObjID p_ID) override;
	// ERR_UNAVAILABLE.
	Error set_path(ObjID p_ID, String p_path) override;
	Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) override;
	// ERR_UNAVAILABLE.
	Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) override;

	explicit IAPI_DB_File(String p_path);
};
