/*
 * Registers the stored types with their creators and compares values that were read back. A
 * comparison starts at depth 0 and recurses: arrays go element by element, objects property by
 * property, and other types by their serialized bytes. Arrays are walked rather than compared as
 * bytes because an element may itself be an object.
 */
#include "tests/fuzz/stored_objects.h"

#include <cstring>

#include "fileio/serializer_array.h"
#include "os/memory.h"

IAPIRef SharedData::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return IAPIRef(pool_new(SharedData));
}

void register_stored_types(IAPI_Persist *p_persist) {
	p_persist->register_type("IAPIData", IAPIData::instance_func);
	p_persist->register_type("SharedData", SharedData::instance_func, true);
}

std::string byte_form(const Variant &p_value) {
	SerializerArray writer;
	writer.add_variant(p_value);
	const DVector<Uint8> &bytes = writer.get_array();
	std::string out(size_t(bytes.size()), '\0');
	bytes.lock();
	if (bytes.size() > 0)
		memcpy(&out[0], bytes.data(), out.size());
	bytes.unlock();
	return out;
}

static bool same_object(const IObjRef &p_a, const IObjRef &p_b, int p_depth);

static bool same_value_at(const Variant &p_a, const Variant &p_b, int p_depth) {
	// The depth limit ends the recursion when objects refer back to themselves; a value nested
	// past MAX_NESTING counts as different, even from itself.
	if (p_a.get_type() != p_b.get_type() || p_depth > Variant::MAX_NESTING)
		return false;
	if (p_a.get_type() == Variant::IOBJ)
		return same_object(p_a.get_IOBJ(), p_b.get_IOBJ(), p_depth + 1);
	if (p_a.get_type() == Variant::VARIANT_ARRAY) {
		if (p_a.size() != p_b.size())
			return false;
		for (int i = 0; i < p_a.size(); i++) {
			if (!same_value_at(p_a.array_get(i), p_b.array_get(i), p_depth + 1))
				return false;
		}
		return true;
	}
	return byte_form(p_a) == byte_form(p_b);
}

static bool same_object(const IObjRef &p_a, const IObjRef &p_b, int p_depth) {
	IAPIRef a = p_a, b = p_b;
	if (a.is_null() || b.is_null())
		return a.is_null() && b.is_null() && p_a.is_null() == p_b.is_null();
	if (a->persist_as() != b->persist_as() || a->get_ID() != b->get_ID())
		return false;
	// NIL properties are never written: they are not compared.
	int count_a = 0, count_b = 0;
	List<IAPI::PropertyInfo> list_a, list_b;
	a->get_property_list(&list_a);
	b->get_property_list(&list_b);
	for (const List<IAPI::PropertyInfo>::Iterator *I = list_b.begin(); I; I = I->next())
		count_b += b->get(I->get().path).get_type() != Variant::NIL;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list_a.begin(); I; I = I->next()) {
		Variant value = a->get(I->get().path);
		if (value.get_type() == Variant::NIL)
			continue;
		count_a++;
		// The lookup in b goes by path, so the order of the two lists plays no part.
		if (!same_value_at(value, b->get(I->get().path), p_depth))
			return false;
	}
	// The loop above visits only a's paths, so an extra property of b shows up here: a holding x
	// and b holding x and y give 1 against 2.
	return count_a == count_b;
}

bool same_value(const Variant &p_a, const Variant &p_b) {
	return same_value_at(p_a, p_b, 0);
}
