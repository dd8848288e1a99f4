/*
 * Fills the IAPI_Persist singleton with one creator per type name, so that an object can be built
 * from its name alone. Volumes, audio samples, animations and animation sets are registered as
 * shared; nodes and the two audio streams are not. A creator is either a static function of the
 * class or the lambda of NEW_OBJECT_INSTANCE_FUNC, which allocates from the pool and passes the
 * raw pointer through new_object_ref. The registry has to exist before Main's constructor calls
 * register_engine_types.
 */
#include "main/engine_types.h"

#include "animation/animation.h"
#include "animation/animation_set.h"
#include "audio/audio_sample.h"
#include "audio/audio_stream_ogg_vorbis.h"
#include "audio/audio_stream_xm.h"
#include "collision/convex_polygon_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/camera_follow_node.h"
#include "scene/nodes/camera_fps_node.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/particle_system_node.h"
#include "scene/nodes/primitive_list_node.h"
#include "scene/nodes/rigid_body_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/skeleton_node.h"
#include "scene/nodes/spline_node.h"

IAPIRef new_object_ref(IAPI *p_object) {
	IAPIRef ref(p_object);
	// A null p_object also gives a null ref, but leaves nothing to free. Pass only a fresh
	// pool_new object: one that already had an owner would be deleted under it on refusal.
	if (p_object && ref.is_null())
		pool_delete(p_object);
	return ref;
}

void register_engine_types() {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF(!persist);
	const bool shared = true;
	// Left empty: it only fills the fourth argument so that the audio streams can pass a fifth.
	const IAPI::MethodInfo no_hints;

	// The macro's lambda ignores both of its arguments, so a class whose creator needs them has to
	// name its own function, as here.
	persist->register_type("PlaneVolume", PlaneVolume::instance_func, shared);
	persist->register_type("SphereVolume", SphereVolume::instance_func, shared);
	persist->register_type("ConvexPolygonVolume", ConvexPolygonVolume::instance_func, shared);
	persist->register_type("TriangleMeshVolume", TriangleMeshVolume::instance_func, shared);

	// The node types, none shared.
	persist->register_type("CameraNode", NEW_OBJECT_INSTANCE_FUNC(CameraNode), !shared);
	persist->register_type("CameraFollowNode", NEW_OBJECT_INSTANCE_FUNC(CameraFollowNode), !shared);
	persist->register_type("CameraFPSNode", NEW_OBJECT_INSTANCE_FUNC(CameraFPSNode), !shared);
	persist->register_type("CollisionNode", NEW_OBJECT_INSTANCE_FUNC(CollisionNode), !shared);
	persist->register_type("RigidBodyNode", NEW_OBJECT_INSTANCE_FUNC(RigidBodyNode), !shared);
	persist->register_type("DummyNode", NEW_OBJECT_INSTANCE_FUNC(DummyNode), !shared);
	persist->register_type("MeshNode", NEW_OBJECT_INSTANCE_FUNC(MeshNode), !shared);
	persist->register_type("PrimitiveListNode", NEW_OBJECT_INSTANCE_FUNC(PrimitiveListNode), !shared);
	persist->register_type("ParticleSystemNode", NEW_OBJECT_INSTANCE_FUNC(ParticleSystemNode), !shared);
	persist->register_type("SkeletonNode", NEW_OBJECT_INSTANCE_FUNC(SkeletonNode), !shared);
	persist->register_type("SceneNode", SceneNode::IAPI_DEFAULT_INSTANCE_FUNC, !shared);
	persist->register_type("AnimationNode", NEW_OBJECT_INSTANCE_FUNC(AnimationNode), !shared);
	persist->register_type("SplineNode", NEW_OBJECT_INSTANCE_FUNC(SplineNode), !shared);

	persist->register_type("AudioSample", AudioSample::instance_func, shared);
	// Both streams pass the same last argument, "AudioStream", a name not registered here as a
	// type.
	persist->register_type("AudioStreamOGGVorbis", NEW_OBJECT_INSTANCE_FUNC(AudioStreamOGGVorbis), !shared, no_hints, "AudioStream");
	persist->register_type("AudioStreamXM", NEW_OBJECT_INSTANCE_FUNC(AudioStreamXM), !shared, no_hints, "AudioStream");
	persist->register_type("Animation", Animation::IAPI_DEFAULT_INSTANCE_FUNC, shared);
	persist->register_type("AnimationSet", NEW_OBJECT_INSTANCE_FUNC(AnimationSet), shared);
}
