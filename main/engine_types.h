// The engine's persistent types: what the object database can create by
// type name and load, registered with the object registry when the script
// makes the Main object ("IAPIData" is registered by start-up before).
#pragma once

#include "types/iapi/iapi_persist.h"

// Registers every engine type, in the engine's fixed order. A second call
// meets the registry's report for each name, and the first registrations
// stand.
void register_engine_types();

// The creator of a type whose objects take no creation parameters: a new
// m_class from the static pool, described by this site and the class name,
// in its first handle, which registers it and runs its init. A null handle
// when the pool or the registry refuses it.
#define NEW_OBJECT_INSTANCE_FUNC(m_class) \
	(+[](const String &, const Table<String, Variant> &) -> IAPIRef { return new_object_ref(pool_new(m_class)); })

// The first handle of a new object (null or not); an object no slot takes is
// freed here, since nobody else holds it.
IAPIRef new_object_ref(IAPI *p_object);
