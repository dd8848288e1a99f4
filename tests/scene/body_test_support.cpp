/*
 * Connects a log to an object's call signal, so that every emission it hears becomes an entry in
 * calls, which named filters by exact method name. Two further helpers build pool-allocated
 * volumes.
 */
#include "tests/scene/body_test_support.h"

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "tests/support/test_text.h"

// r_result is left untouched, so the log only listens and gives no answer to the call.
void CallLog::on_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	HeardCall call;
	call.method = utf8_of(p_method);
	// The walk ends on a null iterator, so a call without parameters leaves params empty.
	for (const List<Variant>::Iterator *param = p_params.begin(); param; param = param->next())
		call.params.push_back(param->get());
	calls.push_back(call);
}

void CallLog::watch(IAPI_Layer *p_obj) {
	p_obj->call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &CallLog::on_call));
}

std::vector<HeardCall> CallLog::named(const std::string &p_method) const {
	std::vector<HeardCall> found;
	for (const HeardCall &call : calls) {
		if (call.method == p_method)
			found.push_back(call);
	}
	return found;
}

IRef<Volume> sphere_volume(real_t p_radius) {
	return IRef<Volume>(volume_make_ref(pool_new(SphereVolume(p_radius))));
}

IRef<Volume> box_volume(const Vector3 &p_half_widths) {
	return IRef<Volume>(volume_make_ref(pool_new(ConvexPolygonVolume(p_half_widths))));
}
