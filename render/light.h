// Light: the parameters of one fixed-function light (placement, mode,
// colours, spot, range, attenuation, shadows), as light nodes, the spatial
// indexer, render_set_lights and scripts see it.
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include "types/iapi/iapi.h"
#include "types/math/color.h"
#include "types/math/matrix4.h"

class Light : public IAPI {
public:
	enum Mode {
		MODE_DIRECTIONAL = 0,
		MODE_SPOT = 1,
		MODE_POINT = 2,
	};

	static String get_type_static() { return "Light"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	virtual void set_matrix(const Matrix4 &p_matrix) = 0;
	virtual Matrix4 get_matrix() const = 0;
	virtual void set_mode(int p_mode) = 0;
	virtual int get_mode() const = 0;
	virtual void set_ambient(const Color &p_color) = 0;
	virtual void set_diffuse(const Color &p_color) = 0;
	virtual void set_specular(const Color &p_color) = 0;
	virtual Color get_ambient() const = 0;
	virtual Color get_diffuse() const = 0;
	virtual Color get_specular() const = 0;
	virtual void set_spot_angle(float p_degrees) = 0;
	virtual float get_spot_angle() const = 0;
	virtual void set_range(float p_range) = 0;
	virtual float get_range() const = 0;
	virtual void set_attenuation(float p_attenuation) = 0;
	virtual float get_attenuation() const = 0;
	virtual void set_cast_shadows(bool p_cast) = 0;
	virtual bool get_cast_shadows() const = 0;
};
