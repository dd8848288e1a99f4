#include "types/gone_notice.h"

std::atomic<ObjectGoneHook> object_gone_hook(nullptr);
std::atomic<ObjectNarrowedHook> object_narrowed_hook(nullptr);

void GoneWatchBase::unlink() {
	if (!list)
		return;
	if (prev)
		prev->next = next;
	else
		list->first = next;
	if (next)
		next->prev = prev;
	list = nullptr;
	prev = next = nullptr;
	object = nullptr;
}

void GoneWatchBase::watch(void *p_object, GoneWatchList *p_list) {
	unlink();
	if (!p_object || !p_list)
		return;
	object = p_object;
	list = p_list;
	next = p_list->first;
	if (next)
		next->prev = this;
	p_list->first = this;
}

void GoneWatchList::end() {
	while (first) {
		GoneWatchBase *watch = first;
		watch->unlink();
		// The watch is off the list before its holder hears of it, so
		// whatever the callback does to watches, this walk only ever takes
		// the list's current head.
		if (!watch->on_gone.is_empty())
			watch->on_gone.call();
	}
}
