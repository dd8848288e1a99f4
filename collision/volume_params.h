// VolumeParams: how a volume's creator reads its creation parameters. The
// creators' reports spell their checks p_params["key"], p_params.get("key")
// and p_params.has("key"); a const Table has no operator[] (its operator[]
// inserts), so the creators read through this view, which never changes
// the table. operator[] and get are only asked after has() said yes; asked
// for a missing key they report and give NIL, as Table::get does.
#pragma once

#include "types/table.h"
#include "types/variant.h"

class VolumeParams {
	const Table<String, Variant> &params;

public:
	bool has(const String &p_key) const { return params.has(p_key); }
	const Variant &get(const String &p_key) const { return params.get(p_key); }
	const Variant &operator[](const String &p_key) const { return params.get(p_key); }

	explicit VolumeParams(const Table<String, Variant> &p_params) :
			params(p_params) {}
};
