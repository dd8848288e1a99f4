// The registration as a whole: what a walk of the modules finds, the names
// and values it finds them under, and what the registration tail leaves.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lua/bindings/lua_signal_handler_kestrin.h"
#include "lua/bindings/script_interface.h"
#include "tests/lua/bindings/census_test_support.h"
#include "tests/lua/lua_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

// The classes of the core types, object model and math, by Lua path and
// engine type.
const std::pair<const char *, const char *> core_classes[] = {
	{ "Variant", "Variant" },
	{ "DVector_real_t_", "DVector<real_t>" },
	{ "DVector_int_", "DVector<int>" },
	{ "DVector_Variant_", "DVector<Variant>" },
	{ "DVector_Uint8_", "DVector<Uint8>" },
	{ "IObj", "IObj" },
	{ "Lua__IObj", "Lua__IObj" },
	{ "IAPI", "IAPI" },
	{ "IAPI.PropertyInfo", "IAPI::PropertyInfo" },
	{ "IAPI.PropertyHint", "IAPI::PropertyHint" },
	{ "IAPI.MethodInfo", "IAPI::MethodInfo" },
	{ "IAPI.MethodInfo.ParamInfo", "IAPI::MethodInfo::ParamInfo" },
	{ "Lua__IAPI", "Lua__IAPI" },
	{ "IRefBase", "IRefBase" },
	{ "IRef_IObj_", "IRef<IObj>" },
	{ "IAPI_Layer", "IAPI_Layer" },
	{ "Lua__IAPI_Layer", "Lua__IAPI_Layer" },
	{ "IAPI_DB", "IAPI_DB" },
	{ "IAPI_DB.ListingElement", "IAPI_DB::ListingElement" },
	{ "Lua__IAPI_DB", "Lua__IAPI_DB" },
	{ "IAPI_Persist", "IAPI_Persist" },
	{ "Lua__IAPI_Persist", "Lua__IAPI_Persist" },
	{ "List_IAPI__PropertyInfo_", "List<IAPI::PropertyInfo>" },
	{ "List_IAPI__PropertyInfo_.Iterator", "List<IAPI::PropertyInfo>::Iterator" },
	{ "List_IAPI__MethodInfo_", "List<IAPI::MethodInfo>" },
	{ "List_IAPI__MethodInfo_.Iterator", "List<IAPI::MethodInfo>::Iterator" },
	{ "List_IAPI__MethodInfo__ParamInfo_", "List<IAPI::MethodInfo::ParamInfo>" },
	{ "List_IAPI__MethodInfo__ParamInfo_.Iterator", "List<IAPI::MethodInfo::ParamInfo>::Iterator" },
	{ "List_int_", "List<int>" },
	{ "List_int_.Iterator", "List<int>::Iterator" },
	{ "List_Variant_", "List<Variant>" },
	{ "List_Variant_.Iterator", "List<Variant>::Iterator" },
	{ "List_IAPI_DB__ListingElement_", "List<IAPI_DB::ListingElement>" },
	{ "List_IAPI_DB__ListingElement_.Iterator", "List<IAPI_DB::ListingElement>::Iterator" },
	{ "List_String_", "List<String>" },
	{ "List_String_.Iterator", "List<String>::Iterator" },
	{ "List_IAPIRef_", "List<IAPIRef>" },
	{ "List_IAPIRef_.Iterator", "List<IAPIRef>::Iterator" },
	{ "PerformanceMetrics", "PerformanceMetrics" },
	{ "Image", "Image" },
	{ "Table_String_Variant_", "Table<String,Variant>" },
	{ "Table_String_Variant_.Pair", "Table<String,Variant>::Pair" },
	{ "GlobalVars", "GlobalVars" },
	{ "Lua__GlobalVars", "Lua__GlobalVars" },
	{ "ScriptInstance", "ScriptInstance" },
	{ "Lua__ScriptInstance", "Lua__ScriptInstance" },
	{ "Script", "Script" },
	{ "Lua__Script", "Lua__Script" },
	{ "Color", "Color" },
	{ "ConvexGroup", "ConvexGroup" },
	{ "Face3", "Face3" },
	{ "Quat", "Quat" },
	{ "Matrix4", "Matrix4" },
	{ "Plane", "Plane" },
	{ "Rect3", "Rect3" },
	{ "Vector3", "Vector3" },
	{ "Math", "Math" },
	{ "Spline", "Spline" },
	{ "IAPIData", "IAPIData" },
	{ "Lua__IAPIData", "Lua__IAPIData" },
};

// The classes of the platform, input, persistence and script runtime, in
// registration order.
const std::pair<const char *, const char *> platform_classes[] = {
	{ "DirAccess", "DirAccess" },
	{ "Lua__DirAccess", "Lua__DirAccess" },
	{ "FileAccess", "FileAccess" },
	{ "Lua__FileAccess", "Lua__FileAccess" },
	{ "HTTPClient", "HTTPClient" },
	{ "InputModifierStatus", "InputModifierStatus" },
	{ "InputEventKey", "InputEventKey" },
	{ "InputEventMouse", "InputEventMouse" },
	{ "InputEventMouseButton", "InputEventMouseButton" },
	{ "InputEventMouseMotion", "InputEventMouseMotion" },
	{ "InputEventJoystickMotion", "InputEventJoystickMotion" },
	{ "InputEventJoystickButton", "InputEventJoystickButton" },
	{ "InputEvent", "InputEvent" },
	{ "Keyboard", "Keyboard" },
	{ "KeycodeTranslator", "KeycodeTranslator" },
	{ "Memory", "Memory" },
	{ "MemoryPoolStatic", "MemoryPoolStatic" },
	{ "Lua__MemoryPoolStatic", "Lua__MemoryPoolStatic" },
	{ "MemoryPoolDynamic_Handle", "MemoryPoolDynamic_Handle" },
	{ "MemoryPoolDynamic", "MemoryPoolDynamic" },
	{ "Lua__MemoryPoolDynamic", "Lua__MemoryPoolDynamic" },
	{ "Mutex", "Mutex" },
	{ "Lua__Mutex", "Lua__Mutex" },
	{ "Semaphore", "Semaphore" },
	{ "Lua__Semaphore", "Lua__Semaphore" },
	{ "TCP_Client", "TCP_Client" },
	{ "Lua__TCP_Client", "Lua__TCP_Client" },
	{ "Thread", "Thread" },
	{ "Thread.Settings", "Thread::Settings" },
	{ "Shell", "Shell" },
	{ "Lua__Shell", "Lua__Shell" },
	{ "VideoMode", "VideoMode" },
	{ "Main", "Main" },
	{ "Lua__Main", "Lua__Main" },
	{ "MainLoop", "MainLoop" },
	{ "Lua__MainLoop", "Lua__MainLoop" },
	{ "PainterRenderer", "PainterRenderer" },
	{ "GUI_EventTranslator", "GUI_EventTranslator" },
	{ "GUI_Timer", "GUI_Timer" },
	{ "SQL_Client", "SQL_Client" },
	{ "Lua__SQL_Client", "Lua__SQL_Client" },
	{ "SQL_Client_SQLite", "SQL_Client_SQLite" },
	{ "Lua__SQL_Client_SQLite", "Lua__SQL_Client_SQLite" },
	{ "SQL_Client_Postgres", "SQL_Client_Postgres" },
	{ "Lua__SQL_Client_Postgres", "Lua__SQL_Client_Postgres" },
	{ "IAPI_DB_SQL", "IAPI_DB_SQL" },
	{ "Lua__IAPI_DB_SQL", "Lua__IAPI_DB_SQL" },
	{ "ImageLoader", "ImageLoader" },
	{ "ImageScanLineLoader", "ImageScanLineLoader" },
	{ "Lua__ImageScanLineLoader", "Lua__ImageScanLineLoader" },
	{ "ImageFormatLoader", "ImageFormatLoader" },
	{ "Lua__ImageFormatLoader", "Lua__ImageFormatLoader" },
	{ "IAPI_DB_File", "IAPI_DB_File" },
	{ "Lua__IAPI_DB_File", "Lua__IAPI_DB_File" },
	{ "ConfigFile", "ConfigFile" },
	{ "ConfigApi", "ConfigApi" },
	{ "Lua__ConfigApi", "Lua__ConfigApi" },
	{ "AudioFormatLoader", "AudioFormatLoader" },
	{ "Lua__AudioFormatLoader", "Lua__AudioFormatLoader" },
	{ "AudioLoader", "AudioLoader" },
	{ "PNG_MemCompress", "PNG_MemCompress" },
	{ "Serializer", "Serializer" },
	{ "Lua__Serializer", "Lua__Serializer" },
	{ "Deserializer", "Deserializer" },
	{ "Lua__Deserializer", "Lua__Deserializer" },
	{ "Serializer_File", "Serializer_File" },
	{ "Lua__Serializer_File", "Lua__Serializer_File" },
	{ "Deserializer_File", "Deserializer_File" },
	{ "Lua__Deserializer_File", "Lua__Deserializer_File" },
	{ "MD5Checksum", "MD5Checksum" },
	{ "MD5Checksum.Digest", "MD5Checksum::Digest" },
	{ "FileHelpers", "FileHelpers" },
	{ "LuaManager", "LuaManager" },
	{ "LuaManager.retop", "LuaManager::retop" },
	{ "LuaManager.ptop", "LuaManager::ptop" },
	{ "LuaSignalHandler", "LuaSignalHandler" },
	{ "Lua__LuaSignalHandler", "Lua__LuaSignalHandler" },
	{ "LuaIAPIFactory", "LuaIAPIFactory" },
};

// What the whole table of the platform, input, persistence and script
// runtime brings: its classes, those at the top level, the script
// subclasses, the constants inside its classes, and its variables besides
// the script subclasses' _signal_handler, those scripts can write and the
// read-only ones.
struct PartFigures {
	// One per row of the table, so the array length and this figure move together when a class is
	// added or removed.
	int classes;
	// A class nested in another has a further dot in its path and is left out here, so classes
	// minus top_level is the number of nested ones. The module prefix GUI. or Corvelle. does not
	// count as nesting.
	int top_level;
	// Recognised by the prefix Lua__ on the class name once the module prefix is off, as in
	// Lua__Thing or GUI.Lua__Skin.
	int script_subclasses;
	// Only constants directly inside a listed class. Those of the modules GUI and Corvelle
	// themselves have their own totals further down.
	int class_constants;
	// Leaves out _signal_handler, which count_figures checks on its own and does not add to either
	// variable figure.
	int writable_variables;
	int read_only_variables;
};
// The four nested classes are Thread.Settings, MD5Checksum.Digest, LuaManager.retop and
// LuaManager.ptop, which gives 78 - 4 = 74 at the top level. These figures also feed the sums in
// the walk and constants tests, so a change here moves several expectations at once.
const PartFigures platform_figures = { 78, 74, 24, 29, 36, 6 };

// The classes of the scene graph and animation, in registration order, and
// their figures.
const std::pair<const char *, const char *> scene_classes[] = {
	{ "Animation", "Animation" },
	{ "Animation.Value", "Animation::Value" },
	{ "Animation.ValueTrackState", "Animation::ValueTrackState" },
	{ "Animation.TrackState", "Animation::TrackState" },
	{ "Lua__Animation", "Lua__Animation" },
	{ "AnimationSet", "AnimationSet" },
	{ "Lua__AnimationSet", "Lua__AnimationSet" },
	{ "Node", "Node" },
	{ "Lua__Node", "Lua__Node" },
	{ "VisualNode", "VisualNode" },
	{ "Lua__VisualNode", "Lua__VisualNode" },
	{ "DummyNode", "DummyNode" },
	{ "CameraNode", "CameraNode" },
	{ "CameraFollowNode", "CameraFollowNode" },
	{ "Lua__CameraFollowNode", "Lua__CameraFollowNode" },
	{ "CameraFPSNode", "CameraFPSNode" },
	{ "Lua__CameraFPSNode", "Lua__CameraFPSNode" },
	{ "MeshNode", "MeshNode" },
	{ "Lua__MeshNode", "Lua__MeshNode" },
	{ "SceneNode", "SceneNode" },
	{ "CollisionNode", "CollisionNode" },
	{ "SkeletonNode", "SkeletonNode" },
	{ "PrimitiveListNode", "PrimitiveListNode" },
	{ "PrimitiveListNode.Primitive", "PrimitiveListNode::Primitive" },
	{ "Lua__PrimitiveListNode", "Lua__PrimitiveListNode" },
	{ "RigidBodyNode", "RigidBodyNode" },
	{ "RoomNode", "RoomNode" },
	{ "Lua__RoomNode", "Lua__RoomNode" },
	{ "ParticleSetting", "ParticleSetting" },
	{ "ParticleSystemDescriptor", "ParticleSystemDescriptor" },
	{ "Particle", "Particle" },
	{ "ParticleSystem", "ParticleSystem" },
	{ "ParticleSystemNode", "ParticleSystemNode" },
	{ "Lua__ParticleSystemNode", "Lua__ParticleSystemNode" },
	{ "AnimationNode", "AnimationNode" },
	{ "SplineNode", "SplineNode" },
	{ "SceneMainLoop", "SceneMainLoop" },
	{ "Lua__SceneMainLoop", "Lua__SceneMainLoop" },
	{ "Collada", "Collada" },
	{ "AnimationFormatLoaderCollada", "AnimationFormatLoaderCollada" },
	{ "Lua__AnimationFormatLoaderCollada", "Lua__AnimationFormatLoaderCollada" },
};
// 41 - 37 leaves four nested classes: three inside Animation and PrimitiveListNode.Primitive. The
// eight read-only variables are the ones the scene test lists by name.
const PartFigures scene_figures = { 41, 37, 12, 16, 15, 8 };

// The classes of physics, audio and rendering, in registration order, and
// their figures.
const std::pair<const char *, const char *> physics_classes[] = {
	{ "Volume", "Volume" },
	{ "Lua__Volume", "Lua__Volume" },
	{ "SphereVolume", "SphereVolume" },
	{ "Lua__SphereVolume", "Lua__SphereVolume" },
	{ "PillVolume", "PillVolume" },
	{ "Lua__PillVolume", "Lua__PillVolume" },
	{ "EllipsoidVolume", "EllipsoidVolume" },
	{ "Lua__EllipsoidVolume", "Lua__EllipsoidVolume" },
	{ "ConvexPolygonVolume", "ConvexPolygonVolume" },
	{ "Lua__ConvexPolygonVolume", "Lua__ConvexPolygonVolume" },
	{ "PlaneVolume", "PlaneVolume" },
	{ "Lua__PlaneVolume", "Lua__PlaneVolume" },
	{ "TriangleMeshVolume", "TriangleMeshVolume" },
	{ "Lua__TriangleMeshVolume", "Lua__TriangleMeshVolume" },
	{ "Physics", "Physics" },
	{ "PhysicsWorldSettings", "PhysicsWorldSettings" },
	{ "PhysicsBody", "PhysicsBody" },
	{ "Lua__PhysicsBody", "Lua__PhysicsBody" },
	{ "StaticBody", "StaticBody" },
	{ "Lua__StaticBody", "Lua__StaticBody" },
	{ "RigidBody", "RigidBody" },
	{ "Lua__RigidBody", "Lua__RigidBody" },
	{ "CharacterBody", "CharacterBody" },
	{ "Lua__CharacterBody", "Lua__CharacterBody" },
	{ "Lua__Physics", "Lua__Physics" },
	{ "AudioSequencer", "AudioSequencer" },
	{ "AudioServer", "AudioServer" },
	{ "AudioServer.FxParams", "AudioServer::FxParams" },
	{ "Lua__AudioServer", "Lua__AudioServer" },
	{ "AudioStream", "AudioStream" },
	{ "Lua__AudioStream", "Lua__AudioStream" },
	{ "AudioStreamOGGVorbis", "AudioStreamOGGVorbis" },
	{ "Lua__AudioStreamOGGVorbis", "Lua__AudioStreamOGGVorbis" },
	{ "AudioSample", "AudioSample" },
	{ "Lua__AudioSample", "Lua__AudioSample" },
	{ "Texture", "Texture" },
	{ "Lua__Texture", "Lua__Texture" },
	{ "Material", "Material" },
	{ "Lua__Material", "Lua__Material" },
	{ "Skeleton", "Skeleton" },
	{ "Lua__Skeleton", "Lua__Skeleton" },
	{ "Surface", "Surface" },
	{ "Lua__Surface", "Lua__Surface" },
	{ "Mesh", "Mesh" },
	{ "Lua__Mesh", "Lua__Mesh" },
	{ "Light", "Light" },
	{ "Lua__Light", "Lua__Light" },
	{ "SpatialRenderData", "SpatialRenderData" },
	{ "SpatialObject", "SpatialObject" },
	{ "Lua__SpatialObject", "Lua__SpatialObject" },
	{ "SpatialIndexer", "SpatialIndexer" },
	{ "Lua__SpatialIndexer", "Lua__SpatialIndexer" },
	{ "Renderer", "Renderer" },
	{ "Lua__Renderer", "Lua__Renderer" },
	{ "RenderLock", "RenderLock" },
};
// AudioServer.FxParams is the one nested class, hence 55 and 54. The 119 class constants are the
// largest share of the 292 that the whole interface has inside its classes.
const PartFigures physics_figures = { 55, 54, 25, 119, 10, 3 };

// The classes of the game module, all in the module Corvelle, in
// registration order, and their figures.
const std::pair<const char *, const char *> game_classes[] = {
	{ "Corvelle.FloorThemeModel", "Corvelle::FloorThemeModel" },
	{ "Corvelle.ContentPack", "Corvelle::ContentPack" },
	{ "Corvelle.MapData", "Corvelle::MapData" },
	{ "Corvelle.Map", "Corvelle::Map" },
	{ "Corvelle.Map.Edit", "Corvelle::Map::Edit" },
	{ "Corvelle.Map.BundleBlock", "Corvelle::Map::BundleBlock" },
	{ "Corvelle.MapRender", "Corvelle::MapRender" },
	{ "Corvelle.Lua__MapRender", "Corvelle::Lua__MapRender" },
	{ "Corvelle.Cell", "Corvelle::Cell" },
	{ "Corvelle.Row", "Corvelle::Row" },
	{ "Corvelle.Floor", "Corvelle::Floor" },
	{ "Corvelle.Item", "Corvelle::Item" },
	{ "Corvelle.Lua__Map", "Corvelle::Lua__Map" },
	{ "Corvelle.MapItemScene", "Corvelle::MapItemScene" },
	{ "Corvelle.MapServer", "Corvelle::MapServer" },
};
// Top level here means directly inside Corvelle: Map.Edit and Map.BundleBlock are nested one step
// deeper, so 15 - 2 = 13. None of these classes adds to the read-only figure.
const PartFigures game_figures = { 15, 13, 2, 25, 49, 0 };
// Constants with a path of the form Corvelle.NAME. One such as Corvelle.Map.DEFAULT_CELL_SIZE
// belongs to a class and is part of the 25 above instead.
const int game_module_constants = 12;

// The first classes of the module GUI: windows, geometry, style boxes and
// the skin, the painter, timer and file-system interfaces, frames, widgets,
// ranges, labels and the layout containers, in registration order, and
// their figures.
const std::pair<const char *, const char *> gui_frames_classes[] = {
	{ "GUI.Window", "GUI::Window" },
	{ "GUI.Point", "GUI::Point" },
	{ "GUI.Rect", "GUI::Rect" },
	{ "GUI.Color", "GUI::Color" },
	{ "GUI.StyleBox", "GUI::StyleBox" },
	{ "GUI.StyleBox.Flat", "GUI::StyleBox::Flat" },
	{ "GUI.Skin", "GUI::Skin" },
	{ "GUI.Lua__Skin", "GUI::Lua__Skin" },
	{ "GUI.PainterPrivate", "GUI::PainterPrivate" },
	{ "GUI.Painter", "GUI::Painter" },
	{ "GUI.Lua__Painter", "GUI::Lua__Painter" },
	{ "GUI.Timer", "GUI::Timer" },
	{ "GUI.Lua__Timer", "GUI::Lua__Timer" },
	{ "GUI.FileSystem", "GUI::FileSystem" },
	{ "GUI.Lua__FileSystem", "GUI::Lua__FileSystem" },
	{ "GUI.FramePrivate", "GUI::FramePrivate" },
	{ "GUI.Container", "GUI::Container" },
	{ "GUI.Container.Element", "GUI::Container::Element" },
	{ "GUI.Frame", "GUI::Frame" },
	{ "GUI.Lua__Frame", "GUI::Lua__Frame" },
	{ "GUI.WidgetPrivate", "GUI::WidgetPrivate" },
	{ "GUI.Widget", "GUI::Widget" },
	{ "GUI.Lua__Widget", "GUI::Lua__Widget" },
	{ "GUI.ContainerPrivate", "GUI::ContainerPrivate" },
	{ "GUI.ChildIterator", "GUI::ChildIterator" },
	{ "GUI.Lua__Container", "GUI::Lua__Container" },
	{ "GUI.RangeBase", "GUI::RangeBase" },
	{ "GUI.Lua__RangeBase", "GUI::Lua__RangeBase" },
	{ "GUI.Range", "GUI::Range" },
	{ "GUI.Label", "GUI::Label" },
	{ "GUI.Lua__Window", "GUI::Lua__Window" },
	{ "GUI.BoxContainer", "GUI::BoxContainer" },
	{ "GUI.Lua__BoxContainer", "GUI::Lua__BoxContainer" },
	{ "GUI.VBoxContainer", "GUI::VBoxContainer" },
	{ "GUI.HBoxContainer", "GUI::HBoxContainer" },
	{ "GUI.FixedContainer", "GUI::FixedContainer" },
	{ "GUI.Lua__FixedContainer", "GUI::Lua__FixedContainer" },
	{ "GUI.ScrollContainer", "GUI::ScrollContainer" },
	{ "GUI.Lua__ScrollContainer", "GUI::Lua__ScrollContainer" },
	{ "GUI.CenterContainer", "GUI::CenterContainer" },
	{ "GUI.GridContainer", "GUI::GridContainer" },
	{ "GUI.Lua__GridContainer", "GUI::Lua__GridContainer" },
	{ "GUI.StackContainer", "GUI::StackContainer" },
	{ "GUI.Lua__StackContainer", "GUI::Lua__StackContainer" },
	{ "GUI.Lua__VBoxContainer", "GUI::Lua__VBoxContainer" },
};
// StyleBox.Flat and Container.Element are the two nested classes, 45 - 2 = 43. The eleven
// read-only variables are named one by one in the test of this table.
const PartFigures gui_frames_figures = { 45, 43, 15, 15, 22, 11 };
// Covers the module GUI as a whole, both this table and the widgets one. It equals the sum of the
// counts by kind: 81 + 44 + 57 + 18 + 27 + 31 = 258.
const int gui_module_constants = 258;

// The classes of the GUI's widgets and dialogs bound here (all but the
// script timer), in registration order, and their figures.
const std::pair<const char *, const char *> gui_widgets_classes[] = {
	{ "GUI.BaseButton", "GUI::BaseButton" },
	{ "GUI.Lua__BaseButton", "GUI::Lua__BaseButton" },
	{ "GUI.Button", "GUI::Button" },
	{ "GUI.Lua__Button", "GUI::Lua__Button" },
	{ "GUI.ArrowButton", "GUI::ArrowButton" },
	{ "GUI.Lua__ArrowButton", "GUI::Lua__ArrowButton" },
	{ "GUI.Icon", "GUI::Icon" },
	{ "GUI.Lua__Icon", "GUI::Lua__Icon" },
	{ "GUI.TabBar", "GUI::TabBar" },
	{ "GUI.Lua__TabBar", "GUI::Lua__TabBar" },
	{ "GUI.WindowTop", "GUI::WindowTop" },
	{ "GUI.Lua__WindowTop", "GUI::Lua__WindowTop" },
	{ "GUI.Lua__Label", "GUI::Lua__Label" },
	{ "GUI.CustomLabel", "GUI::CustomLabel" },
	{ "GUI.Lua__CustomLabel", "GUI::Lua__CustomLabel" },
	{ "GUI.BitmapButton", "GUI::BitmapButton" },
	{ "GUI.RangeOwner", "GUI::RangeOwner" },
	{ "GUI.Lua__RangeOwner", "GUI::Lua__RangeOwner" },
	{ "GUI.ProgressBar", "GUI::ProgressBar" },
	{ "GUI.Lua__ProgressBar", "GUI::Lua__ProgressBar" },
	{ "GUI.TextEdit", "GUI::TextEdit" },
	{ "GUI.TextView", "GUI::TextView" },
	{ "GUI.Lua__TextView", "GUI::Lua__TextView" },
	{ "GUI.LineEdit", "GUI::LineEdit" },
	{ "GUI.ScrollBar", "GUI::ScrollBar" },
	{ "GUI.Lua__ScrollBar", "GUI::Lua__ScrollBar" },
	{ "GUI.HScrollBar", "GUI::HScrollBar" },
	{ "GUI.VScrollBar", "GUI::VScrollBar" },
	{ "GUI.UpDown", "GUI::UpDown" },
	{ "GUI.Lua__UpDown", "GUI::Lua__UpDown" },
	{ "GUI.ButtonGroup", "GUI::ButtonGroup" },
	{ "GUI.ButtonGroup.ButtonList", "GUI::ButtonGroup::ButtonList" },
	{ "GUI.List", "GUI::List" },
	{ "GUI.Lua__List", "GUI::Lua__List" },
	{ "GUI.Tree", "GUI::Tree" },
	{ "GUI.TreeItem", "GUI::TreeItem" },
	{ "GUI.Lua__Tree", "GUI::Lua__Tree" },
	{ "GUI.Separator", "GUI::Separator" },
	{ "GUI.VSeparator", "GUI::VSeparator" },
	{ "GUI.HSeparator", "GUI::HSeparator" },
	{ "GUI.ValueLabel", "GUI::ValueLabel" },
	{ "GUI.CheckButton", "GUI::CheckButton" },
	{ "GUI.Lua__CheckButton", "GUI::Lua__CheckButton" },
	{ "GUI.MenuButton", "GUI::MenuButton" },
	{ "GUI.Lua__MenuButton", "GUI::Lua__MenuButton" },
	{ "GUI.Slider", "GUI::Slider" },
	{ "GUI.Lua__Slider", "GUI::Lua__Slider" },
	{ "GUI.HSlider", "GUI::HSlider" },
	{ "GUI.VSlider", "GUI::VSlider" },
	{ "GUI.WindowButton", "GUI::WindowButton" },
	{ "GUI.Lua__WindowButton", "GUI::Lua__WindowButton" },
	{ "GUI.ComboBox", "GUI::ComboBox" },
	{ "GUI.Lua__ComboBox", "GUI::Lua__ComboBox" },
	{ "GUI.MenuBar", "GUI::MenuBar" },
	{ "GUI.OptionBox", "GUI::OptionBox" },
	{ "GUI.Lua__OptionBox", "GUI::Lua__OptionBox" },
	{ "GUI.TabBox", "GUI::TabBox" },
	{ "GUI.WindowBox", "GUI::WindowBox" },
	{ "GUI.FileDialog", "GUI::FileDialog" },
	{ "GUI.Lua__FileDialog", "GUI::Lua__FileDialog" },
	{ "GUI.MenuBox", "GUI::MenuBox" },
	{ "GUI.Lua__MenuBox", "GUI::Lua__MenuBox" },
	{ "GUI.PopUpMenu", "GUI::PopUpMenu" },
	{ "GUI.Lua__PopUpMenu", "GUI::Lua__PopUpMenu" },
	{ "GUI.MarginGroup", "GUI::MarginGroup" },
	{ "GUI.MessageBox", "GUI::MessageBox" },
	{ "GUI.SpinBox", "GUI::SpinBox" },
	{ "GUI.Lua__SpinBox", "GUI::Lua__SpinBox" },
	{ "GUI.NumericInputDialog", "GUI::NumericInputDialog" },
	{ "GUI.StringInputDialog", "GUI::StringInputDialog" },
	{ "GUI.QuestionInputDialog", "GUI::QuestionInputDialog" },
	{ "GUI.OptionInputDialog", "GUI::OptionInputDialog" },
	{ "GUI.ScrollBox", "GUI::ScrollBox" },
	{ "GUI.ColorPicker", "GUI::ColorPicker" },
	{ "GUI.ListBox", "GUI::ListBox" },
	{ "GUI.ThemeLoader", "GUI::ThemeLoader" },
};
// ButtonGroup.ButtonList is the only nested class, and its next and button are the only two
// variables scripts can write in the whole table. The script timer stays out of these figures and
// is added separately wherever totals are formed.
const PartFigures gui_widgets_figures = { 76, 75, 25, 26, 2, 44 };

// The script timer, a class of the GUI's second half.
const std::pair<const char *, const char *> gui_timer_classes[] = {
	{ "GUI.SignalTimer", "GUI::SignalTimer" },
};

// The global constants, in registration order.
const std::pair<const char *, double> global_constants[] = {
	{ "OK", 0 }, { "FAILED", 1 }, { "ERR_UNAVAILABLE", 2 }, { "ERR_UNCONFIGURED", 3 },
	{ "ERR_UNAUTHORIZED", 4 }, { "ERR_PARAMETER_RANGE_ERROR", 5 }, { "ERR_OUT_OF_MEMORY", 6 },
	{ "ERR_FILE_NOT_FOUND", 7 }, { "ERR_FILE_BAD_DRIVE", 8 }, { "ERR_FILE_BAD_PATH", 9 },
	{ "ERR_FILE_NO_PERMISSION", 10 }, { "ERR_FILE_ALREADY_IN_USE", 11 }, { "ERR_FILE_CANT_OPEN", 12 },
	{ "ERR_FILE_CANT_WRITE", 13 }, { "ERR_FILE_CANT_READ", 14 }, { "ERR_FILE_UNRECOGNIZED", 15 },
	{ "ERR_FILE_CORRUPT", 16 }, { "ERR_FILE_EOF", 17 }, { "ERR_CANT_OPEN", 18 },
	{ "ERROR_QUERY_FAILED", 19 }, { "ERR_ALREADY_IN_USE", 20 }, { "ERR_LOCKED", 21 },
	{ "ERR_TIMEOUT", 22 }, { "ERR_CANT_AQUIRE_RESOURCE", 23 }, { "ERR_INVALID_DATA", 24 },
	{ "ERR_INVALID_PARAMETER", 25 }, { "ERR_ALREADY_EXISTS", 26 }, { "ERR_DOES_NOT_EXIST", 27 },
	{ "ERR_DATABASE_CANT_READ", 28 }, { "ERR_DATABASE_CANT_WRITE", 29 }, { "ERR_COMPILATION_FAILED", 30 },
	{ "ERR_LINK_FAILED", 31 }, { "ERR_BUG", 32 }, { "ERR_OMFG_THIS_IS_VERY_VERY_BAD", 33 }, { "ERR_WTF", 33 },
	{ "OBJ_INVALID_ID", -1 }, { "CLOCKWISE", 0 }, { "COUNTERCLOCKWISE", 1 }, { "AUDIO_FX_INVALID_ID", -1 },
	{ "CORV_BINARY_VERSION", 1 },
};

// The signal types scripts can connect to, as registered.
const char *const signal_types[] = {
	"Signal<Method2<int,_userdata> >",
	"Signal<Method1<List<IAPI::MethodInfo>*> >",
	"Signal<Method1<float> >",
	"Signal<Method1<List<IAPI::PropertyInfo>*> >",
	"Signal<Method2<int,GUI::Rect> >",
	"Signal<Method3<int,bool,_userdata> >",
	"Signal<Method1<bool> >",
	"Signal<Method1<double> >",
	"Signal<Method1<Node::EventType> >",
	"Signal<Method1<String> >",
	"Signal<Method2<GUI::MenuButton*,bool> >",
	"Signal<Method2<const String&,Variant&> >",
	"Signal<Method2<int,String> >",
	"Signal<Method5<unsigned long,unsigned long,bool,bool,int> >",
	"Signal<Method1<const String&> >",
	"Signal<Method2<int,bool> >",
	"Signal<Method2<const String&,IAPI::PropertyHint&> >",
	"Signal<Method>",
	"Signal<Method2<const String&,const Variant&> >",
	"Signal<>",
	"Signal<Method3<const String&,const List<Variant>&,Variant&> >",
	"Signal<Method1<IRef<Node> > >",
	"Signal<Method1<int> >",
	"Signal<Method1<GUI::Size> >",
	"Signal<Method1<GUI::MenuButton*> >",
	"Signal<Method1<GUI::ButtonGroup::ButtonList*> >",
	"Signal<Method3<String,String,String> >",
	"Signal<Method2<Uint32,float> >",
};

// The type names the interface uses besides its classes and signal types:
// base types without a class of their own, containers, handles, methods and
// library handles that appear as arguments or results.
const char *const further_type_names[] = {
	"_THREAD_SAFE_CLASS_", "AnimationFormatLoader", "AudioMixer", "AudioSampleID", "BroadPhase", "BroadPhase::ContactData", "class",
	"DVector<Corvelle::Cell>", "DVector<Corvelle::ContentPack>", "DVector<Corvelle::Map::BundleBlock>", "DVector<Corvelle::Map::CPIndex>",
	"DVector<Corvelle::Map::FloorIndex>", "DVector<Corvelle::Map::ItemIndex>", "DVector<double>", "DVector<Face3>", "DVector<float>",
	"DVector<Plane>", "DVector<String>", "DVector<TriangleMeshVolume::Node>", "DVector<TriangleMeshVolume::Triangle>", "DVector<Vector3>",
	"Element", "IAPI_InstanceFunc", "IObjOwner", "IObjRef", "IObjShared", "List<AnimationNode::QueueItem>", "List<IRef<Node> >",
	"List<ObjID>", "List<Physics::Collision>", "List<PhysicsBody*>", "List<PrimitiveListNode::Primitive>", "List<SceneNode::FChildData>",
	"List<VideoMode>", "List<WeakRef<Node> >", "LuaSlot", "MapCollision", "Method", "Method1<bool>", "Method1<const SpatialRenderData&>",
	"Method2<const Face3&,const Vector3&>", "Method2<const Rect&,GUI::Painter*>", "Method2<Sint32*,int>",
	"Method3<PhysicsBody*,PhysicsBody*,const Vector3&>", "NarrowPair", "ogg_int64_t", "OggVorbis_File", "ov_callbacks", "PGconn", "PGresult",
	"SignalTarget", "size_t", "sqlite3", "sqlite3_stmt", "std::map<Corvelle::ItemMapPosition,Corvelle::Item>", "std::vector<String>",
	"String::CharType", "T", "Table<int,String>", "Table<String,AnimationNode::ChannelLink>", "Table<String,AnimationNode::TrackLink>",
	"Table<String,float>", "Table<String,IAPI_Persist::TypeInfo>", "Table<String,int>", "Table<String,IObjShared*>",
	"Table<String,IRef<Animation> >", "Table<String,LuaIAPIFactory::TypeInfo>", "Vector<Animation::LocationKey>",
	"Vector<Animation::RotationKey>", "Vector<Animation::ScaleKey>", "Vector<Animation::Track*>", "Vector<Animation::ValueKey>",
	"Vector<AnimationNode::TrackLink*>", "Vector<Key<T> >", "Vector<Particle>", "Vector<ParticleSystemDescriptor>",
	"Vector<SkeletonNode::Bone>", "Vector<SkeletonNode::BoundChild>", "VolumeContactHandler", "WeakRef<Corvelle::Map>",
	"WeakRef<CameraNode>", "WeakRef<IAPI>", "WeakRef<Node>", "WeakRef<SkeletonNode>",
};
// The length enters the total of 483 type names checked at the end: 28 signal types + 371 classes
// + 84 names from here. Adding or dropping a name stops the build until this number is changed
// too, and the later total has to follow.
static_assert(std::size(further_type_names) == 84, "the further type names");

// Shared fixture for the tests below. Each test takes its own census or its own set of type names
// from the Lua state L, so one that adds entries to its maps by indexing them does not disturb
// another.
class ScriptInterfaceTest : public LuaTest {
protected:
	// Walks the modules anew on each call and returns the result by value. The check is an EXPECT
	// because an ASSERT can only be used in a function returning void; after a failed walk the
	// caller goes on with whatever was gathered.
	Census census() {
		Census result;
		EXPECT_TRUE(take_census(L, &result));
		return result;
	}

	// The names of the registry's type metatables (registry[name] is a
	// table that maps back to the name).
	std::set<std::string> type_names() {
		// Being a std::set, the result is sorted, which the set differences in the totals test
		// depend on.
		std::set<std::string> names;
		// lua_next takes the previous key off the stack and pushes the next key and value. The pop
		// in the loop header drops the value and leaves the key for the following step; it also
		// runs after a continue, so the skipped entries keep the stack level.
		for (lua_pushnil(L); lua_next(L, LUA_REGISTRYINDEX); lua_pop(L, 1)) {
			// The key's type is tested with lua_type and not lua_isstring, since the registry also
			// holds number keys. Calling lua_tostring on a number key would turn it into a string
			// in place and confuse the next lua_next.
			if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1))
				continue;
			// A copy of the table is used as the key, because lua_rawget replaces the key with the
			// value it finds. Afterwards the stack holds the name at -3, the table at -2 and the
			// looked-up name at -1.
			lua_pushvalue(L, -1);
			lua_rawget(L, LUA_REGISTRYINDEX);
			// Both directions have to agree: registry[name] is the table and registry[table] is
			// the same name. Other tables kept in the registry under a string key lack the way
			// back and are passed over.
			if (lua_isstring(L, -1) && lua_rawequal(L, -1, -3))
				names.insert(lua_tostring(L, -3));
			// Removes only the result of the reverse lookup, so that the loop header finds the
			// table on top again.
			lua_pop(L, 1);
		}
		// The walk ends when lua_next returns 0, having popped the last key, so the stack is as
		// high as it was before the call.
		return names;
	}
};

TEST_F(ScriptInterfaceTest, WalkFindsEveryClassUnderItsNameAndType) {
	Census found = census();
	// The tables are arrays of different lengths and thus of different types, so the lambda is
	// generic. Taking them by reference keeps the array bound that the range loop needs.
	auto expect_found = [&found](const auto &p_classes) {
		for (const auto &c : p_classes) {
			SCOPED_TRACE(c.first);
			// The presence check comes before the indexing below. Indexing a missing path would
			// insert an empty entry and enlarge found.classes, whose size is compared further
			// down. The ASSERT leaves only the lambda, so one missing class ends its own table and
			// the remaining tables are still checked.
			ASSERT_EQ(found.classes.count(c.first), 1u);
			EXPECT_EQ(found.classes[c.first], c.second);
		}
	};
	expect_found(core_classes);
	expect_found(platform_classes);
	expect_found(scene_classes);
	expect_found(physics_classes);
	expect_found(game_classes);
	expect_found(gui_frames_classes);
	expect_found(gui_widgets_classes);
	expect_found(gui_timer_classes);
	// Nothing else: 46 of the core and those of the later tables at the top
	// level of the global module, 14 of the core and 4 of the platform
	// nested, and 9 script subclasses of the core; besides them the classes
	// of the modules Corvelle and GUI.
	EXPECT_EQ(found.classes.size(), std::size(core_classes) + std::size(platform_classes) + std::size(scene_classes) + std::size(physics_classes) +
					std::size(game_classes) + std::size(gui_frames_classes) + std::size(gui_widgets_classes) +
					std::size(gui_timer_classes));
	// 46 + 74 + 37 + 54 = 211. Classes in the modules GUI and Corvelle do not count as top level
	// here, even when they are not nested in another class.
	EXPECT_EQ(found.top_level_classes().size(), 46u + platform_figures.top_level + scene_figures.top_level + physics_figures.top_level);
	// Everything that is not at the top level of the global module: 14 + 4 nested in the core and
	// platform, 4 in the scene, 1 in physics, then all 15 of Corvelle and 45 + 76 + 1 of GUI,
	// together 160. With the 211 above that makes 371.
	EXPECT_EQ(found.classes.size() - found.top_level_classes().size(),
			size_t(14 + 4 + scene_figures.classes - scene_figures.top_level + physics_figures.classes - physics_figures.top_level + game_figures.classes +
					gui_frames_figures.classes + gui_widgets_figures.classes + std::size(gui_timer_classes)));
	// 9 + 24 + 12 + 25 + 2 + 15 + 25 = 112. The core has no PartFigures of its own, which is why
	// its 9 is written out.
	EXPECT_EQ(found.script_subclasses().size(),
			size_t(9 + platform_figures.script_subclasses + scene_figures.script_subclasses + physics_figures.script_subclasses +
					game_figures.script_subclasses + gui_frames_figures.script_subclasses + gui_widgets_figures.script_subclasses));
}

// The figures of a Part's table counted from what the walk found, with the
// table's classes that have no collector.
template <class Table>
static PartFigures count_figures(Census &p_found, const Table &p_classes, std::set<std::string> *r_without_collector) {
	// The empty braces set each figure to zero, which the additions below rely on.
	PartFigures counted = {};
	for (const auto &c : p_classes) {
		SCOPED_TRACE(c.first);
		// An EXPECT, since this function returns a value and so cannot use ASSERT. A missing class
		// is reported and still counted as a row; it then simply contributes no constants or
		// variables found by the walk.
		EXPECT_EQ(p_found.classes.count(c.first), 1u);
		std::string path = c.first;
		// A class of the modules GUI and Corvelle counts within its module.
		std::string in_module = path;
		// Strips at most one module prefix, so that the dot after the module is not mistaken for
		// nesting: GUI.Window becomes Window and is top level, while GUI.StyleBox.Flat becomes
		// StyleBox.Flat and is nested. Paths of the global module stay as they are.
		for (const char *module : { "GUI.", "Corvelle." }) {
			if (path.compare(0, strlen(module), module) == 0)
				in_module = path.substr(strlen(module));
		}
		// Compares the first five characters only. For a shorter name such as Map, compare stops
		// at the end of the string and gives a mismatch, so no length check is needed.
		bool subclass = in_module.compare(0, 5, "Lua__") == 0;
		counted.classes++;
		// The comparison yields a bool, which adds 1 or 0. The same idiom does the counting in the
		// lines that follow and in the other tests.
		counted.top_level += in_module.find('.') == std::string::npos;
		counted.script_subclasses += subclass;
		// A constant belongs to the class if it starts with the path and a dot and has no further
		// dot. For Corvelle.Map, Corvelle.Map.DEFAULT_CELL_SIZE counts;
		// Corvelle.MapServer.PLAYLIST_STARRED does not, because the dot is part of the match.
		// Constants of a nested class are left to that class's own row.
		for (const auto &k : p_found.constants)
			counted.class_constants += k.first.compare(0, path.size() + 1, path + ".") == 0 && k.first.find('.', path.size() + 1) == std::string::npos;
		// The inner map goes from the variable's name to whether scripts can write it. Indexing by
		// path gives a class without variables an empty map, which is why the census is passed as
		// a non-const reference.
		for (const auto &v : p_found.variables[path]) {
			// This variable is held apart from the figures: it may appear only on a script
			// subclass and must be read-only. The continue keeps it out of both variable counts.
			if (v.first == "_signal_handler") {
				EXPECT_TRUE(subclass);
				EXPECT_FALSE(v.second) << "_signal_handler is read-only";
				continue;
			}
			(v.second ? counted.writable_variables : counted.read_only_variables)++;
		}
		// The other direction of the rule above: each script subclass must have the variable.
		// Together the two checks mean that, in the tables counted here, it is present exactly on
		// the classes named Lua__.
		if (subclass) {
			EXPECT_EQ(p_found.variables[path].count("_signal_handler"), 1u);
		}
		// Gathers the classes by Lua path, not by engine type, so callers compare against names
		// such as Corvelle.Map.Edit.
		if (!p_found.collectors.count(path))
			r_without_collector->insert(path);
	}
	return counted;
}

// Compares field by field with EXPECT, so one run reports each figure that differs. A single
// comparison of the two structs would only say that something is wrong.
static void expect_figures(const PartFigures &p_counted, const PartFigures &p_want) {
	EXPECT_EQ(p_counted.classes, p_want.classes);
	EXPECT_EQ(p_counted.top_level, p_want.top_level);
	EXPECT_EQ(p_counted.script_subclasses, p_want.script_subclasses);
	EXPECT_EQ(p_counted.class_constants, p_want.class_constants);
	EXPECT_EQ(p_counted.writable_variables, p_want.writable_variables);
	EXPECT_EQ(p_counted.read_only_variables, p_want.read_only_variables);
}

// The counts come first and catch an added or lost entry anywhere in the table; the named checks
// after them catch a swap that leaves the counts equal.
TEST_F(ScriptInterfaceTest, PlatformTableHasItsFigures) {
	Census found = census();
	std::set<std::string> without_collector;
	// The set is filled while counting, so the comparison of classes without a collector has to
	// follow this call.
	expect_figures(count_figures(found, platform_classes, &without_collector), platform_figures);
	// The classes of static functions only have no collector.
	EXPECT_EQ(without_collector, (std::set<std::string>{ "Memory", "AudioLoader", "PNG_MemCompress", "MD5Checksum", "FileHelpers" }));

	// Five signals and ZERO make six, the read-only figure of the table, so this list is complete.
	const std::pair<const char *, std::set<std::string>> read_only[] = {
		{ "ConfigApi", { "read_entry_signal", "read_section_begin_signal", "read_section_end_signal", "read_finished_signal", "write_entry_signal" } },
		{ "MD5Checksum.Digest", { "ZERO" } },
	};
	for (const auto &r : read_only) {
		for (const std::string &name : r.second) {
			SCOPED_TRACE(std::string(r.first) + "." + name);
			// Needed before the value is read: indexing a missing name would insert false, which
			// is the same as read-only, and the next check would pass for a variable that does not
			// exist.
			ASSERT_EQ(found.variables[r.first].count(name), 1u);
			EXPECT_FALSE(found.variables[r.first][name]);
		}
	}
}

// Follows the same pattern as the platform test, then adds spot checks of constants by value,
// since the counts alone would not notice a wrong number.
TEST_F(ScriptInterfaceTest, SceneTableHasItsFigures) {
	Census found = census();
	std::set<std::string> without_collector;
	expect_figures(count_figures(found, scene_classes, &without_collector), scene_figures);
	// The records and the importer, which scripts neither make nor own.
	EXPECT_EQ(without_collector, (std::set<std::string>{ "ParticleSetting", "ParticleSystemDescriptor", "Particle", "Collada",
										 "AnimationFormatLoaderCollada", "Lua__AnimationFormatLoaderCollada" }));

	// Two, one and five signals make the eight read-only variables of the scene figures.
	const std::pair<const char *, std::set<std::string>> read_only[] = {
		{ "Node", { "event_signal", "process_signal" } },
		{ "MeshNode", { "about_to_draw_signal" } },
		{ "SceneMainLoop", { "frame_process_signal", "physics_process_signal", "post_frame_process_signal", "node_enter_scene_signal", "node_exit_scene_signal" } },
	};
	for (const auto &r : read_only) {
		for (const std::string &name : r.second) {
			SCOPED_TRACE(std::string(r.first) + "." + name);
			ASSERT_EQ(found.variables[r.first].count(name), 1u);
			EXPECT_FALSE(found.variables[r.first][name]);
		}
	}
	// The flag values fit together: MODE_FLAG_ALL is 7 = 1 + 2 + 4 and CALLBACK_FLAG_ALL is 56 = 8
	// + 16 + 32, so the mode and callback flags use separate bits and can share one integer.
	const std::pair<const char *, double> constants[] = {
		{ "Node.EVENT_MATRIX_CHANGED", 0 }, { "Node.EVENT_EXIT_SCENE", 5 }, { "Node.MODE_FLAG_GAME", 1 },
		{ "Node.MODE_FLAG_EDITOR", 4 }, { "Node.MODE_FLAG_ALL", 7 }, { "Node.CALLBACK_FLAG_NORMAL", 8 },
		{ "Node.CALLBACK_FLAG_POST", 32 }, { "Node.CALLBACK_FLAG_ALL", 56 }, { "Node.MATRIX_MODE_LOCAL", 0 },
		{ "Node.MATRIX_MODE_GLOBAL", 1 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(c.first);
		// As with the variables, presence is checked first. Without it a missing constant would be
		// inserted as 0, and entries that expect 0, such as Node.EVENT_MATRIX_CHANGED, would pass.
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
}

TEST_F(ScriptInterfaceTest, PhysicsTableHasItsFigures) {
	Census found = census();
	std::set<std::string> without_collector;
	expect_figures(count_figures(found, physics_classes, &without_collector), physics_figures);
	// The two classes of this table that are registered without a collector. An entry that gains
	// or loses one has to be changed here and, under its engine type name, in the totals test.
	EXPECT_EQ(without_collector, (std::set<std::string>{ "AudioSequencer", "SpatialRenderData" }));
	// This variable and the two below, one each on Physics, PhysicsBody and SpatialIndexer,
	// account for the read-only figure of 3.
	ASSERT_EQ(found.variables["Physics"].count("collision_notify"), 1u);
	EXPECT_FALSE(found.variables["Physics"]["collision_notify"]);
	ASSERT_EQ(found.variables["PhysicsBody"].count("transform_changed"), 1u);
	EXPECT_FALSE(found.variables["PhysicsBody"]["transform_changed"]);
	ASSERT_EQ(found.variables["SpatialIndexer"].count("render_scene_signal"), 1u);
	EXPECT_FALSE(found.variables["SpatialIndexer"]["render_scene_signal"]);
	// Lua numbers are compared as doubles, which hold these integers exactly, up to 1073741824 = 2
	// to the power 30 for FORMAT_ARRAY_INDEX, matching ARRAY_INDEX 30. The sign matters too:
	// PhysicsBody.FLAGS_ALL must arrive as -1, and a 32-bit unsigned reading of the same bits,
	// 4294967295, would fail.
	const std::pair<const char *, double> constants[] = {
		{ "Volume.MAX_SUPPORTS", 32 }, { "Volume.SUPPORT_TYPE_CIRCLE", -1 }, { "Volume.SPHERE", 0 },
		{ "Volume.ELLIPSOID", 5 }, { "Volume.TRIANGLE_MESH", 6 }, { "Physics.DEFAULT_MAX_ITERATIONS", 10 },
		{ "PhysicsBody.FLAG_STATIC", 1 }, { "PhysicsBody.FLAG_DYNAMIC", 4 }, { "PhysicsBody.FLAG_INFLUENCE", 8 },
		{ "PhysicsBody.FLAGS_ALL", -1 }, { "Texture.FLAGS_DEFAULT", 22 }, { "Texture.STORAGE_BUILT_IN", 1 },
		{ "Surface.NO_INDEX_ARRAY", -1 }, { "Surface.ARRAY_INDEX", 30 }, { "Surface.FORMAT_ARRAY_CUSTOM_7", 536870912 },
		{ "Surface.FORMAT_ARRAY_INDEX", 1073741824 }, { "Surface.CUSTOM_INT8", 6 }, { "Surface.PRIMITIVE_TRIANGLE_FAN", 6 },
		{ "Light.MODE_POINT", 2 }, { "AudioStream.SFX", 1 }, { "AudioStream.STOP", 2 }, { "Renderer.DEPTH_TEST_ALWAYS", 8 }, { "Renderer.CLEAR_STENCIL", 4 },
		{ "Renderer.CLEAR_COLOR_DEPTH", 3 }, { "Renderer.FOG_DEFAULT", 1 }, { "Renderer.SRC_FOG_DEFAULT", 0 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(c.first);
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
}

// Besides the class figures this test counts the constants of the module itself, which
// count_figures leaves out because they belong to no class.
TEST_F(ScriptInterfaceTest, GameTableHasItsFigures) {
	Census found = census();
	std::set<std::string> without_collector;
	expect_figures(count_figures(found, game_classes, &without_collector), game_figures);
	// The paths carry the module prefix, because count_figures records the full path and uses the
	// stripped name only for its own tests.
	EXPECT_EQ(without_collector, (std::set<std::string>{ "Corvelle.ContentPack", "Corvelle.Map.Edit", "Corvelle.Row" }));
	int module_constants = 0;
	// 9 is the length of the prefix Corvelle. with its dot. Corvelle.FLOOR_TYPE_MAX has no dot
	// after that and counts; Corvelle.Floor.DEFAULT_COLUMNS has one and is a class constant.
	for (const auto &k : found.constants)
		module_constants += k.first.compare(0, 9, "Corvelle.") == 0 && k.first.find('.', 9) == std::string::npos;
	EXPECT_EQ(module_constants, game_module_constants);
	// A sample from both levels, constants of the module and constants of its classes, which the
	// census keeps in one map under their full paths.
	const std::pair<const char *, double> constants[] = {
		{ "Corvelle.CELL_ORIENTATION_MAX", 6 }, { "Corvelle.FLOOR_TYPE_MAX", 4 }, { "Corvelle.Cell.FLOOR_EMPTY", 65535 },
		{ "Corvelle.MapServer.PLAYLIST_STARRED", 3 }, { "Corvelle.Map.DEFAULT_CELL_SIZE", 2 }, { "Corvelle.Floor.DEFAULT_COLUMNS", 100 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(c.first);
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
}

TEST_F(ScriptInterfaceTest, GuiFramesTableHasItsFigures) {
	Census found = census();
	std::set<std::string> without_collector;
	expect_figures(count_figures(found, gui_frames_classes, &without_collector), gui_frames_figures);
	EXPECT_EQ(without_collector,
			(std::set<std::string>{ "GUI.StyleBox.Flat", "GUI.PainterPrivate", "GUI.FramePrivate", "GUI.WidgetPrivate", "GUI.ContainerPrivate" }));
	// The entries add up to the read-only figure: 5 + 1 + 1 + 1 + 2 + 1 = 11. A new read-only
	// variable in one of these classes changes the figure and belongs in this list as well.
	const std::pair<const char *, std::set<std::string>> read_only[] = {
		{ "GUI.Window", { "popup_cancel_signal", "key_unhandled_signal", "skin_changed_signal", "update_signal", "frame_signal" } },
		{ "GUI.StyleBox", { "custom_draw_method" } },
		{ "GUI.Container", { "top_size_adjust_signal" } },
		{ "GUI.Frame", { "deleted_signal" } },
		{ "GUI.RangeBase", { "range_changed_signal", "value_changed_signal" } },
		{ "GUI.StackContainer", { "child_raised_signal" } },
	};
	for (const auto &r : read_only) {
		for (const std::string &name : r.second) {
			SCOPED_TRACE(std::string(r.first) + "." + name);
			ASSERT_EQ(found.variables[r.first].count(name), 1u);
			EXPECT_FALSE(found.variables[r.first][name]);
		}
	}
}

TEST_F(ScriptInterfaceTest, GuiWidgetsTableHasItsFigures) {
	Census found = census();
	std::set<std::string> without_collector;
	expect_figures(count_figures(found, gui_widgets_classes, &without_collector), gui_widgets_figures);
	// Unlike the other tables, each class here has a collector, so the set must stay empty.
	EXPECT_EQ(without_collector, std::set<std::string>{});
	// The button group entry's two links are what scripts can write.
	EXPECT_EQ(found.variables["GUI.ButtonGroup.ButtonList"], (std::map<std::string, bool>{ { "next", true }, { "button", true }, { "activated_signal", false } }));
}

// The module's own constants: the skin's slots by kind, and the ids, mouse
// buttons, margins, directions, focus modes, orientations, bitmap modes and
// tree cell modes.
TEST_F(ScriptInterfaceTest, GuiModuleConstantsHaveTheirValues) {
	Census found = census();
	std::map<std::string, int> by_kind;
	for (const auto &c : found.constants) {
		// Keeps names directly in the module. GUI.SB_MAX passes; GUI.Window.MODE_POPUP has a
		// second dot after the four characters of the prefix and is skipped.
		if (c.first.compare(0, 4, "GUI.") != 0 || c.first.find('.', 4) != std::string::npos)
			continue;
		std::string name = c.first.substr(4);
		// The prefixes exclude one another, so their order does not matter: COLOR_MAX does not
		// start with C_, and CELL_MODE_STRING starts with neither and stays under other. The
		// pointer refers to a string literal and remains valid after the loop over the prefixes.
		const char *kind = "other";
		for (const char *prefix : { "SB_", "COLOR_", "C_", "FONT_", "BITMAP_" })
			if (name.compare(0, strlen(prefix), prefix) == 0)
				kind = prefix;
		by_kind[kind]++;
	}
	// For each prefixed kind the count is one more than the value of its MAX constant checked
	// below: SB_MAX 80 gives 81, COLOR_MAX 43 gives 44, C_MAX 56 gives 57, FONT_MAX 17 gives 18
	// and BITMAP_MAX 26 gives 27. A new slot therefore changes both places.
	EXPECT_EQ(by_kind, (std::map<std::string, int>{ { "SB_", 81 }, { "COLOR_", 44 }, { "C_", 57 }, { "FONT_", 18 }, { "BITMAP_", 27 }, { "other", 31 } }));
	// Adding up the kinds ties this breakdown to gui_module_constants, which the constants test
	// uses, so the two cannot drift apart unnoticed.
	int module_constants = 0;
	for (const auto &n : by_kind)
		module_constants += n.second;
	EXPECT_EQ(module_constants, gui_module_constants);

	// For each kind of slot, the first and the MAX value are checked along with one or two between
	// them. An entry inserted or removed in the middle shifts the later values and shows up here.
	// The last rows are constants of classes in the module.
	const std::pair<const char *, double> constants[] = {
		{ "GUI.SB_EMPTY", 0 }, { "GUI.SB_BUTTON_NORMAL", 8 }, { "GUI.SB_TABBOX", 79 }, { "GUI.SB_MAX", 80 },
		{ "GUI.COLOR_TOOLTIP_FONT", 0 }, { "GUI.COLOR_KNOB_HANDLE", 42 }, { "GUI.COLOR_MAX", 43 },
		{ "GUI.C_TOOLTIP_DISPLACEMENT", 0 }, { "GUI.C_LABEL_MARGIN", 28 }, { "GUI.C_SPINBOX_LINE_EDIT_MIN_WIDTH", 55 }, { "GUI.C_MAX", 56 },
		{ "GUI.FONT_TOOLTIP", 0 }, { "GUI.FONT_TEXT_VIEW", 16 }, { "GUI.FONT_MAX", 17 },
		{ "GUI.BITMAP_BUTTON_DEFAULT_ICON", 0 }, { "GUI.BITMAP_KNOB_ANIMATION", 25 }, { "GUI.BITMAP_MAX", 26 },
		{ "GUI.INVALID_TIMER_ID", -1 }, { "GUI.INVALID_BITMAP_ID", -1 }, { "GUI.INVALID_FONT_ID", -1 },
		{ "GUI.BUTTON_LEFT", 1 }, { "GUI.BUTTON_WHEEL_DOWN", 5 }, { "GUI.BUTTON_MASK_LEFT", 1 }, { "GUI.BUTTON_MASK_RIGHT", 4 },
		{ "GUI.MARGIN_LEFT", 0 }, { "GUI.MARGIN_BOTTOM", 3 }, { "GUI.UP", 0 }, { "GUI.RIGHT", 3 },
		{ "GUI.FOCUS_NONE", 0 }, { "GUI.FOCUS_ALL", 2 }, { "GUI.VERTICAL", 0 }, { "GUI.HORIZONTAL", 1 },
		{ "GUI.MODE_ALPHA_MASK", 0 }, { "GUI.MODE_PIXMAP", 1 }, { "GUI.CELL_MODE_STRING", 0 }, { "GUI.CELL_MODE_CUSTOM", 4 },
		{ "GUI.Window.SIZE_TOPLEVEL_CENTER", 2 }, { "GUI.Window.MODE_POPUP", 2 }, { "GUI.StyleBox.MODE_FLAT", 1 },
		{ "GUI.StyleBox.MODE_CUSTOM_METHOD", 4 }, { "GUI.Label.ALIGN_RIGHT", 2 }, { "GUI.GridContainer.VCACHE_RESIZE_EVERY", 4 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(c.first);
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
}

// Checks the global constants by value and then by number, and finally accounts for each constant
// the walk found, so that an unexpected one fails even though no list names it.
TEST_F(ScriptInterfaceTest, ConstantsHaveTheirValues) {
	Census found = census();
	// The names are looked up one by one, so two names with the same value, like the two that
	// stand for 33, must both be present.
	for (const auto &c : global_constants) {
		SCOPED_TRACE(c.first);
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
	// JOY_AXIS_MAX, the key codes KEY_UNKNOWN 0 to KEY_MAX 233 in the
	// engine's order, and the key masks.
	EXPECT_EQ(found.constants["JOY_AXIS_MAX"], 1024);
	// KEY_CODE_MASK 1023 covers the low ten bits, and the modifier masks 1024, 2048, 4096 and 8192
	// are the next four. The largest code, 233, fits under the mask, so a code and its modifiers
	// can be combined in one number and taken apart again.
	const std::pair<const char *, double> keys[] = {
		{ "KEY_UNKNOWN", 0 }, { "KEY_FIRST", 1 }, { "KEY_ESCAPE", 7 }, { "KEY_QUOTEDBL", 10 }, { "KEY_a", 46 },
		{ "KEY_z", 71 }, { "KEY_DELETE", 72 }, { "KEY_WORLD_95", 168 }, { "KEY_KP_EQUALS", 185 }, { "KEY_F15", 209 },
		{ "KEY_SCROLLOCK", 212 }, { "KEY_UNDO", 232 }, { "KEY_MAX", 233 }, { "KEY_CODE_MASK", 1023 },
		{ "KEY_MASK_SHIFT", 1024 }, { "KEY_MASK_ALT", 2048 }, { "KEY_MASK_META", 4096 }, { "KEY_MASK_CTRL", 8192 },
	};
	for (const auto &c : keys) {
		SCOPED_TRACE(c.first);
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
	// Counts the key codes alone: the four KEY_MASK_ names and KEY_CODE_MASK also start with KEY_
	// and are excluded. KEY_UNKNOWN and KEY_MAX are both counted, which gives 234 for the values 0
	// to 233.
	int key_codes = 0;
	for (const auto &c : found.constants)
		key_codes += c.first.compare(0, 4, "KEY_") == 0 && c.first.compare(0, 9, "KEY_MASK_") != 0 && c.first != "KEY_CODE_MASK";
	EXPECT_EQ(key_codes, 234);
	// 40 from the list, JOY_AXIS_MAX, 234 key codes and 5 masks, of which one is KEY_CODE_MASK,
	// make 280.
	EXPECT_EQ(found.global_constants(), int(std::size(global_constants)) + 1 + 234 + 5); // 40 + 240
	// 62 in the classes of the core, those of the platform's, the scene's,
	// the physics', the game module's and the GUI's, and the game module's
	// and the GUI's own.
	EXPECT_EQ(int(found.constants.size()) - found.global_constants(),
			62 + platform_figures.class_constants + scene_figures.class_constants + physics_figures.class_constants +
					game_figures.class_constants + game_module_constants + gui_frames_figures.class_constants + gui_module_constants +
					gui_widgets_figures.class_constants);

	// Samples from classes of the core and the platform tables. Variant.RECT3 and Variant.AABB are
	// two names for 43, and Math.RANDOM_MAX is the largest signed 32-bit integer, which a double
	// holds exactly.
	const std::pair<const char *, double> in_classes[] = {
		{ "IAPI.PropertyInfo.USAGE_SERIALIZE", 11 },
		{ "IAPI.PropertyInfo.USAGE_DEFAULT", 7 },
		{ "IAPI.PropertyHint.HINT_SCENE_PATH", 6 },
		{ "Image.FORMAT_INDEXED_ALPHA", 5 },
		{ "Image.INTERPOLATE_BILINEAR", 1 },
		{ "Rect3.INTERSECT_IS_CONTAINED", 3 },
		{ "Plane.INTERSECT_POINT", 2 },
		{ "Face3.SIDE_COPLANAR", 3 },
		{ "Math.RANDOM_MAX", 2147483647 },
		{ "Variant.RECT3", 43 },
		{ "Variant.AABB", 43 },
		{ "Variant.IOBJ", 100 },
		{ "IAPI_DB.LISTING_TYPE", 1 },
		{ "PerformanceMetrics.SECTION_DRAW", 2 },
		{ "Script.STORAGE_BUILT_IN", 1 },
		{ "LuaManager.MODE_FILESYSTEM_DATABASE", 2 },
		{ "InputEvent.NONE", 0 },
		{ "InputEvent.JOYSTICK_BUTTON", 5 },
		{ "FileAccess.READ_WRITE", 3 },
		{ "HTTPClient.STATUS_WAITING_DATA", 4 },
		{ "HTTPClient.STATUS_ERROR", 6 },
		{ "Memory.MAX_MEMORY_POOLS", 16 },
		{ "Memory.DEFAULT_MEMORY_POOL", 0 },
		{ "MemoryPoolStatic.LEVEL_SUMMARY", 1 },
		{ "Thread.PRIORITY_NORMAL", 1 },
		{ "SQL_Client.CUSTOM_CURRENT_TIMESTAMP", 0 },
	};
	for (const auto &c : in_classes) {
		SCOPED_TRACE(c.first);
		ASSERT_EQ(found.constants.count(c.first), 1u);
		EXPECT_EQ(found.constants[c.first], c.second);
	}
}

// The type names of the scene's, animations', physics', audio's and
// rendering's rows that name no class.
TEST_F(ScriptInterfaceTest, SceneAndPhysicsTypeNamesAreRegistered) {
	// Looks only in the registry, since these names have no class table that a walk of the modules
	// could find.
	std::set<std::string> names = type_names();
	for (const char *name : { "AnimationFormatLoader", "AudioMixer", "AudioSampleID", "BroadPhase", "BroadPhase::ContactData",
				 "DVector<double>", "DVector<Face3>", "DVector<float>", "DVector<Plane>", "DVector<TriangleMeshVolume::Node>",
				 "DVector<TriangleMeshVolume::Triangle>", "DVector<Vector3>", "List<AnimationNode::QueueItem>", "List<IRef<Node> >",
				 "List<Physics::Collision>", "List<PhysicsBody*>", "List<PrimitiveListNode::Primitive>", "List<SceneNode::FChildData>",
				 "List<WeakRef<Node> >", "Method1<const SpatialRenderData&>", "Method2<const Face3&,const Vector3&>", "Method2<Sint32*,int>",
				 "Method3<PhysicsBody*,PhysicsBody*,const Vector3&>", "NarrowPair", "ogg_int64_t", "OggVorbis_File", "ov_callbacks",
				 "SignalTarget", "T", "Table<String,AnimationNode::ChannelLink>", "Table<String,AnimationNode::TrackLink>",
				 "Table<String,float>", "Table<String,int>", "Table<String,IRef<Animation> >", "Vector<Animation::LocationKey>",
				 "Vector<Animation::RotationKey>", "Vector<Animation::ScaleKey>", "Vector<Animation::Track*>", "Vector<Animation::ValueKey>",
				 "Vector<AnimationNode::TrackLink*>", "Vector<Key<T> >", "Vector<Particle>", "Vector<ParticleSystemDescriptor>",
				 "Vector<SkeletonNode::Bone>", "Vector<SkeletonNode::BoundChild>", "VolumeContactHandler", "WeakRef<CameraNode>",
				 "WeakRef<Node>", "WeakRef<SkeletonNode>" }) {
		// The lookup is by exact text, so the spelling has to match the registration, including
		// the space between closing brackets as in List<IRef<Node> >.
		EXPECT_EQ(names.count(name), 1u) << name;
		EXPECT_EQ(names.count(std::string("const ") + name), 1u) << name;
	}
}

// Checks a rule over what is registered, not over a fixed list: whatever plain name the registry
// holds, its const twin must be there. The lists only supply names that must be present to begin
// with.
TEST_F(ScriptInterfaceTest, EveryTypeNameAlsoExistsAsConst) {
	std::set<std::string> names = type_names();
	for (const char *signal : signal_types)
		EXPECT_EQ(names.count(signal), 1u) << signal;
	for (const auto &c : core_classes)
		EXPECT_EQ(names.count(c.second), 1u) << c.second;
	// Counts the names the loop really examined, for the check after it.
	int plain = 0;
	for (const std::string &name : names) {
		// Names that already start with const are skipped, or the test would ask for a second
		// const in front of them.
		if (name.compare(0, 6, "const ") == 0 || name.compare(0, 6, "tolua_") == 0)
			continue; // tolua_commonclass is tolua++'s own
		plain++;
		EXPECT_EQ(names.count("const " + name), 1u) << name;
	}
	// Guards against a walk that finds too little, which would let the loop pass with nothing to
	// check. The bound is the 60 core classes plus the 28 signal types, so more than 88 plain
	// names are required.
	EXPECT_GT(plain, int(std::size(core_classes) + std::size(signal_types)));
}

// Each of the characters <, >, comma and colon in an engine type becomes one underscore in the Lua
// name. So :: gives two underscores and the closing bracket leaves one at the end, as in List_int_
// for List<int>.
TEST_F(ScriptInterfaceTest, LuaNamesFollowTheEngineTypes) {
	Census found = census();
	const std::pair<const char *, const char *> names[] = {
		{ "DVector<real_t>", "DVector_real_t_" },
		{ "IRef<IObj>", "IRef_IObj_" },
		{ "List<IAPI::MethodInfo::ParamInfo>", "List_IAPI__MethodInfo__ParamInfo_" },
		{ "Table<String,Variant>", "Table_String_Variant_" },
	};
	// found.classes is indexed by the Lua name and yields the engine type. A name that was not
	// found yields an empty entry and so fails the comparison.
	for (const auto &n : names)
		EXPECT_EQ(found.classes[n.second], n.first);

	// The same mapping seen from a script: the object is made through the Lua name, and tolua.type
	// reports the engine type taken from its metatable.
	ASSERT_EQ(run("type_of_list = tolua.type(List_IAPI__PropertyInfo_())"), OK);
	EXPECT_EQ(global_string("type_of_list"), "List<IAPI::PropertyInfo>");
}

TEST_F(ScriptInterfaceTest, TailLeavesItsGlobalsAndTheBoxTable) {
	// These are looked up as plain globals and tested only for being functions; what they do is
	// not checked here.
	for (const char *name : { "bw_and", "bw_or", "variant_tostring", "global_disconnect_signal", "get_registry", "take_ref", "use_ref",
				 "print_traceback", "require", "old_tostring" }) {
		lua_getglobal(L, name);
		EXPECT_TRUE(lua_isfunction(L, -1)) << name;
		lua_pop(L, 1);
	}
	EXPECT_EQ(global_number("CORV_BINARY_VERSION"), 1);
	// The registration must have put its own factory into this static hook, which is compared by
	// address.
	EXPECT_EQ(LuaSignalHandler::create_func, create_lua_signal_handler);

	// The box table lives in the registry, not among the globals. Weak keys mean that an entry
	// does not keep its key alive, so the garbage collector may drop the entry once nothing else
	// refers to that key.
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_irefbox");
	ASSERT_TRUE(lua_istable(L, -1));
	// lua_getmetatable returns 0 and pushes nothing when there is no metatable. The ASSERT ends
	// the test in that case, before the next lines read from the wrong stack slot.
	ASSERT_TRUE(lua_getmetatable(L, -1));
	lua_getfield(L, -1, "__mode");
	EXPECT_STREQ(lua_tostring(L, -1), "k");
	// Takes off the mode string, the metatable and the box table together.
	lua_pop(L, 3);
}

TEST_F(ScriptInterfaceTest, EverySignalTypeGetsConnectAndDisconnect) {
	// The bootstrap script defines add_connect, so the registration prints
	// nothing.
	testing::internal::CaptureStdout();
	// A second state is created only to hear what the registration prints; the fixture's own state
	// was set up before the capture began. The capture ends before the first ASSERT, so a failure
	// there does not leave standard output redirected.
	lua_State *state = LuaManager::create_lua_state();
	std::string output = testing::internal::GetCapturedStdout();
	ASSERT_NE(state, nullptr);
	lua_close(state);
	EXPECT_EQ(output, "");

	// Each signal type's metatable must carry the very function objects that are global under
	// global_connect_signal and global_disconnect_signal. Comparing with lua_rawequal tells the
	// same function from another one that merely behaves alike.
	for (const char *type : signal_types) {
		SCOPED_TRACE(type);
		luaL_getmetatable(L, type);
		ASSERT_TRUE(lua_istable(L, -1));
		lua_getfield(L, -1, "connect");
		lua_getglobal(L, "global_connect_signal");
		EXPECT_TRUE(lua_rawequal(L, -1, -2));
		// The metatable is at -3 by now, below the connect entry and the global it was compared
		// with.
		lua_getfield(L, -3, "disconnect");
		lua_getglobal(L, "global_disconnect_signal");
		EXPECT_TRUE(lua_rawequal(L, -1, -2));
		// Clears the five values pushed in this round, so each type starts from an empty stack and
		// the relative indices above stay correct.
		lua_settop(L, 0);
	}
	// A const signal is never pushed, and gets neither.
	luaL_getmetatable(L, "const Signal<>");
	// The const metatable exists, as it does for each type name, but looking up connect in it must
	// give nil.
	lua_getfield(L, -1, "connect");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_settop(L, 0);
}

// Covers the failure path of connect_signal: a type name that is not among the registered signal
// types gives -1, one printed line and one report.
TEST_F(ScriptInterfaceTest, SignalHandlerRefusesAnUnknownSignalType) {
	LuaSignalHandler *handler = create_lua_signal_handler();
	ASSERT_NE(handler, nullptr);
	// A plain int takes the place of the signal object. That works only because the type name is
	// refused, so the address is never used as a signal.
	int value = 0;
	// Has to exist before the call in order to catch the report, and stays in scope until its
	// messages are compared at the end.
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	lua_pushnumber(L, 1);
	int id = handler->connect_signal(L, &value, "Signal<Method1<Vector3> >", -1);
	std::string output = testing::internal::GetCapturedStdout();
	lua_pop(L, 1);
	// The handler came from the factory as a bare pointer, so the test owns it and has to give it
	// back itself. This happens before the checks, and those are EXPECTs, so the handler is
	// released whatever they find.
	pool_delete(handler);
	EXPECT_EQ(id, -1);
	EXPECT_EQ(output, "signal type is Signal<Method1<Vector3> >\n");
	// Compares the complete list, so a second report from the same call would fail as well.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Signal type not found, returning -1" });
}

// The totals of the whole interface: three modules, their classes and
// script subclasses, variables, arrays and constants, the classes without a
// collector, and a metatable for every type name the interface uses.
//
// The constant lists of the interface's tables name 842 constants: 280 of
// the global module, 258 of GUI, 12 of Corvelle and 292 inside classes. That
// is four fewer than the 846 the interface was once counted at; only what
// the lists name is registered. Function registrations are not counted:
// overloads replace each other in the tables, so scripts never see them all.
TEST_F(ScriptInterfaceTest, WholeInterfaceHasItsTotals) {
	Census found = census();
	struct Module {
		const char *prefix;
		size_t classes;
		size_t top_level;
		int constants;
	};
	// The class figures are sums of the tables: 60 + 78 + 41 + 55 = 234 for the global module, 45
	// + 76 + 1 = 122 for GUI and 15 for Corvelle. They are written out as plain numbers, which
	// makes them a check on the tables rather than a repetition of them.
	const Module modules[] = { { "", 234, 211, 280 }, { "GUI.", 122, 119, 258 }, { "Corvelle.", 15, 13, 12 } };
	for (const Module &m : modules) {
		SCOPED_TRACE(m.prefix);
		std::string prefix = m.prefix;
		size_t classes = 0, top_level = 0;
		for (const auto &c : found.classes) {
			// An empty prefix would match every path, so the global module needs its own test: a
			// class belongs to it if Census::in_module hands its path back unchanged.
			bool in = prefix.empty() ? Census::in_module(c.first) == c.first : c.first.compare(0, prefix.size(), prefix) == 0;
			if (!in)
				continue;
			classes++;
			// The search starts after the module prefix. GUI.Window has no dot from position 4 on
			// and is top level; GUI.Container.Element has one at position 13 and is nested.
			top_level += c.first.find('.', prefix.size()) == std::string::npos;
		}
		EXPECT_EQ(classes, m.classes);
		EXPECT_EQ(top_level, m.top_level);
		// module_constants wants the module's name without the dot, so the last character of the
		// prefix is cut off, GUI. becoming GUI. The global module has its own function, as there
		// is no name to pass for it.
		if (prefix.empty())
			EXPECT_EQ(found.global_constants(), m.constants);
		else
			EXPECT_EQ(found.module_constants(prefix.substr(0, prefix.size() - 1)), m.constants);
	}
	// 234 + 122 + 15 = 371, which shows that the three modules together hold all the classes and
	// that none was counted twice.
	EXPECT_EQ(found.classes.size(), 371u);
	EXPECT_EQ(found.script_subclasses().size(), 112u);
	EXPECT_EQ(found.class_constants(), 292);
	// 280 + 258 + 12 in the modules and 292 in the classes make 842.
	EXPECT_EQ(found.constants.size(), 842u);

	// _signal_handler is included here, unlike in the part figures. The six tables with figures
	// bring 134 writable and 72 read-only variables and 103 handlers, 309 in all, so 45 of the 354
	// lie outside those tables, 12 of them read-only.
	int variables = 0, read_only = 0;
	for (const auto &c : found.variables) {
		for (const auto &v : c.second) {
			variables++;
			read_only += !v.second;
		}
	}
	EXPECT_EQ(variables, 354);
	EXPECT_EQ(read_only, 187);
	// Arrays are kept in a set of their own in the census, by full Lua path, and are compared here
	// completely.
	EXPECT_EQ(found.arrays, (std::set<std::string>{ "Face3.vertex", "GUI.StyleBox.margins", "GUI.StyleBox.bitmap_margins", "PrimitiveListNode.Primitive.vertices",
									"PrimitiveListNode.Primitive.colors", "PrimitiveListNode.Primitive.normals", "PrimitiveListNode.Primitive.uvs" }));

	// Collects engine types and not Lua paths, so the names below are written with :: where the
	// tests of the single tables use dots.
	std::set<std::string> without_collector;
	for (const auto &c : found.classes) {
		if (!found.collectors.count(c.first))
			without_collector.insert(c.second);
	}
	EXPECT_EQ(without_collector,
			(std::set<std::string>{ "IRefBase", "PerformanceMetrics", "ScriptInstance", "Lua__ScriptInstance", "Memory", "GUI::StyleBox::Flat",
					"GUI::PainterPrivate", "GUI::FramePrivate", "GUI::WidgetPrivate", "GUI::ContainerPrivate", "AudioLoader", "PNG_MemCompress",
					"MD5Checksum", "FileHelpers", "ParticleSetting", "ParticleSystemDescriptor", "Particle", "Collada", "AnimationFormatLoaderCollada",
					"Lua__AnimationFormatLoaderCollada", "AudioSequencer", "SpatialRenderData", "Corvelle::ContentPack", "Corvelle::Map::Edit",
					"Corvelle::Row" }));

	// The type names: every class's, every signal type's and the others
	// the interface's arguments and results use, each also as "const ".
	std::set<std::string> names = type_names();
	// Starts from the signal types; the classes come from the walk and not from the tables, so
	// that a class found but not listed still has to have its type name.
	std::set<std::string> expected(std::begin(signal_types), std::end(signal_types));
	for (const auto &c : found.classes)
		expected.insert(c.second);
	for (const char *name : further_type_names)
		expected.insert(name);
	// 28 + 371 + 84 = 483 holds only if no name occurs twice across the three sources, since a set
	// drops duplicates. A type that becomes a class of its own therefore has to leave
	// further_type_names.
	EXPECT_EQ(expected.size(), 483u);
	std::set<std::string> plain;
	// Reduces the registry's names to the plain ones. The const twins are checked separately
	// below, and the names starting with tolua_ belong to the binding library.
	for (const std::string &name : names) {
		if (name.compare(0, 6, "const ") != 0 && name.compare(0, 6, "tolua_") != 0)
			plain.insert(name);
	}
	// Two differences in place of one comparison of the sets, so that a failure prints just the
	// names that are absent or surplus. set_difference needs both ranges sorted, which a std::set
	// provides.
	std::vector<std::string> missing, extra;
	std::set_difference(expected.begin(), expected.end(), plain.begin(), plain.end(), std::back_inserter(missing));
	std::set_difference(plain.begin(), plain.end(), expected.begin(), expected.end(), std::back_inserter(extra));
	EXPECT_EQ(missing, std::vector<std::string>{});
	EXPECT_EQ(extra, std::vector<std::string>{});
	// Asks for the const twin of each expected name, in the unfiltered set, since plain has had
	// those entries removed.
	for (const std::string &name : expected)
		EXPECT_EQ(names.count("const " + name), 1u) << name;
	// The GUI's size is a point: no type of its own.
	EXPECT_EQ(names.count("GUI::Size"), 0u);
	// The name does occur inside the signal type Signal<Method1<GUI::Size> >, but that registers
	// only the signal's full name, so neither form may appear on its own.
	EXPECT_EQ(names.count("const GUI::Size"), 0u);
}

} // namespace
