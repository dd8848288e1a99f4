/*
 * Turns a signal's type name, known only as text at run time, into a connection made with the
 * matching C++ argument types. connect_typed asks find_adapter for the table row with that name
 * and calls the row's function, an instance of connect_slot, which casts the untyped signal
 * pointer and connects the slot. The table is constant and holds no state of a handler, so the
 * handler is passed along to become the receiver.
 */
#include "lua/bindings/lua_signal_handler_kestrin.h"

#include <cstdio>
#include <cstring>

#include "gui/base/types.h"
#include "gui/widgets/button.h"
#include "gui/widgets/button_group.h"
#include "os/memory.h"
#include "scene/nodes/node.h"

typedef LuaSignalHandler__kestrin Handler;

// The GUI's values and objects in its signals. A rectangle and a size are
// passed by value, menu items and group entries by pointer. The GUI's size
// is a GUI::Point, so its copies go under "GUI::Point", the name its class
// is registered with.
template <>
struct SignalClass<GUI::Rect> {
	// These specialisations have to stand above the table, whose rows instantiate connect_slot and
	// with it lua_slot_call for the types named here.
	static constexpr const char *type = "GUI::Rect";
};

template <>
struct SignalClass<GUI::Point> {
	static constexpr const char *type = "GUI::Point";
};

template <>
struct SignalClass<GUI::MenuButton> {
	static constexpr const char *type = "GUI::MenuButton";
};

template <>
struct SignalClass<GUI::ButtonGroup::ButtonList> {
	static constexpr const char *type = "GUI::ButtonGroup::ButtonList";
};

// In comparison order; the first whose name equals the type wins. An
// untyped pointer is registered as "_userdata": both spellings connect.
static const Handler::Adapter signal_adapters[] = {
	{ "Signal<Method2<int,void*> >", &Handler::connect_slot<int, void *> },
	{ "Signal<Method2<int,_userdata> >", &Handler::connect_slot<int, void *> },
	{ "Signal<Method1<List<IAPI::MethodInfo>*> >", &Handler::connect_slot<List<IAPI::MethodInfo> *> },
	{ "Signal<Method1<float> >", &Handler::connect_slot<float> },
	{ "Signal<Method1<List<IAPI::PropertyInfo>*> >", &Handler::connect_slot<List<IAPI::PropertyInfo> *> },
	{ "Signal<Method2<int,GUI::Rect> >", &Handler::connect_slot<int, GUI::Rect> },
	{ "Signal<Method3<int,bool,void*> >", &Handler::connect_slot<int, bool, void *> },
	{ "Signal<Method3<int,bool,_userdata> >", &Handler::connect_slot<int, bool, void *> },
	{ "Signal<Method1<bool> >", &Handler::connect_slot<bool> },
	{ "Signal<Method1<double> >", &Handler::connect_slot<double> },
	{ "Signal<Method1<Node::EventType> >", &Handler::connect_slot<Node::EventType> },
	{ "Signal<Method1<String> >", &Handler::connect_slot<String> },
	{ "Signal<Method2<GUI::MenuButton*,bool> >", &Handler::connect_slot<GUI::MenuButton *, bool> },
	{ "Signal<Method2<const String&,Variant&> >", &Handler::connect_slot<const String &, Variant &> },
	{ "Signal<Method2<int,String> >", &Handler::connect_slot<int, String> },
	{ "Signal<Method5<unsigned long,unsigned long,bool,bool,int> >", &Handler::connect_slot<unsigned long, unsigned long, bool, bool, int> },
	{ "Signal<Method1<const String&> >", &Handler::connect_slot<const String &> },
	{ "Signal<Method2<int,bool> >", &Handler::connect_slot<int, bool> },
	{ "Signal<Method2<const String&,IAPI::PropertyHint&> >", &Handler::connect_slot<const String &, IAPI::PropertyHint &> },
	{ "Signal<Method>", &Handler::connect_slot<> },
	{ "Signal<Method2<const String&,const Variant&> >", &Handler::connect_slot<const String &, const Variant &> },
	{ "Signal<>", &Handler::connect_slot<> },
	{ "Signal<Method3<const String&,const List<Variant>&,Variant&> >", &Handler::connect_slot<const String &, const List<Variant> &, Variant &> },
	{ "Signal<Method1<IRef<Node> > >", &Handler::connect_slot<IRef<Node>> },
	{ "Signal<Method1<int> >", &Handler::connect_slot<int> },
	{ "Signal<Method1<GUI::Size> >", &Handler::connect_slot<const GUI::Size &> },
	{ "Signal<Method1<GUI::MenuButton*> >", &Handler::connect_slot<GUI::MenuButton *> },
	{ "Signal<Method1<GUI::ButtonGroup::ButtonList*> >", &Handler::connect_slot<GUI::ButtonGroup::ButtonList *> },
	{ "Signal<Method3<String,String,String> >", &Handler::connect_slot<String, String, String> },
	{ "Signal<Method2<Uint32,float> >", &Handler::connect_slot<Uint32, float> },
	{ nullptr, nullptr },
};

const Handler::Adapter *LuaSignalHandler__kestrin::find_adapter(const String &p_type) {
	// Held in a variable so that the buffer get_data points into lasts through the whole loop.
	String::Shared type = p_type.utf8();
	// The row of nulls ends the walk. For "Signal<Method1<float> >" three rows fail to match and
	// the fourth gives connect_slot<float>; the same name written with ">>" matches no row and
	// gives null.
	for (const Adapter *adapter = signal_adapters; adapter->type; adapter++) {
		if (strcmp(adapter->type, type.get_data()) == 0)
			return adapter;
	}
	return nullptr;
}

int LuaSignalHandler__kestrin::connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) {
	// The name is the sole evidence of what p_signal points to: the chosen row casts the pointer
	// without a check, so the caller must pass the type the signal really has.
	const Adapter *adapter = find_adapter(p_type);
	if (adapter)
		return adapter->connect(this, p_signal, p_slot);
	printf("signal type is %s\n", p_type.utf8().get_data());
	REPORT("Signal type not found, returning -1");
	// The same value connect_slot gives when the signal refuses the slot, so a caller cannot tell
	// the two apart by the result; the printed name marks this case.
	return -1;
}

LuaSignalHandler *create_lua_signal_handler() {
	return pool_new((LuaSignalHandler__kestrin));
}
