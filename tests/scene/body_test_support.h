// Test support for the nodes that put bodies into the scene's physics world
// (collision and rigid-body nodes, and the mesh node that makes collision
// nodes): volumes held as the engine holds them, and a log of the calls an
// object hears.
//
// CallLog: appends every call an IAPI_Layer hears (its call_signal) to
// `calls`, with the name and the parameters, so a test sees what the
// physics step told a node's owner.
#pragma once

#include <string>
#include <vector>

#include "collision/volume.h"
#include "types/iapi/iapi_layer.h"

struct HeardCall {
	std::string method;
	std::vector<Variant> params;
};

class CallLog : public SignalTarget {
	void on_call(const String &p_method, const List<Variant> &p_params, Variant &r_result);

public:
	std::vector<HeardCall> calls;

	void watch(IAPI_Layer *p_obj);
	// The calls of that name, in order.
	std::vector<HeardCall> named(const std::string &p_method) const;
};

// New volumes, each held by its first handle.
IRef<Volume> sphere_volume(real_t p_radius);
IRef<Volume> box_volume(const Vector3 &p_half_widths);
