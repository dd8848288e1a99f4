#include "types/iapi/iref.h"

// Until the script runtime installs its own: no slot is marked before then.
static void ignore_toggle(IObj *, bool) {
}

void (*iref_toggle_hook)(IObj *p_object, bool p_held) = ignore_toggle;

IObjShared *iref_register_object(IObj *p_iobj) {
	FAIL_IF_V(IObjOwner::get_singleton()==0, 0);
	return IObjOwner::get_singleton()->register_object(p_iobj);
}

void iref_unregister_object(IObjShared *p_shared) {
	FAIL_IF(IObjOwner::get_singleton()==0);
	// The owner clears the slot's object: remember it first.
	IObj *obj = p_shared->iobj;
	IObjOwner::get_singleton()->unregister_object(p_shared);
	if (obj)
		obj->shared = nullptr;
}

void iref_report_failed_cast() {
	REPORT("Invalid Type Assignment (safe cast failed)");
}
