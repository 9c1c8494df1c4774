// Doubly linked list with a head and a tail sentinel. It holds the attribute
// list of a parsed command, the members and elements of the JSON model, the
// help tags and the column lists of the text-table writer.
//
// Positions: zeroth() is the head sentinel (before the first element), end()
// the tail sentinel. Reading at the end position gives a default element that
// belongs to no list, so a reader past the end never fails.
#pragma once

#include <cstdint>
#include <utility>

namespace UTILS {

template <class Object>
class List;
template <class Object>
class ListItr;

// The shared default element handed out at the end position. It is reset on
// every use so a write through one reference cannot leak into the next read.
template <class Object>
Object& listDefaultElement() {
    static Object element{};
    element = Object{};
    return element;
}

template <class Object>
class ListNode {
    ListNode(const Object& e = Object{}, ListNode* n = nullptr, ListNode* p = nullptr)
        : next(n), prev(p), element(e) {}
    ListNode(Object&& e, ListNode* n, ListNode* p) : next(n), prev(p), element(std::move(e)) {}
    struct InPlace {};
    template <class... Args>
    ListNode(InPlace, ListNode* n, ListNode* p, Args&&... args)
        : next(n), prev(p), element(std::forward<Args>(args)...) {}

    ListNode* next;
    ListNode* prev;
    Object element;

    friend class List<Object>;
    friend class ListItr<Object>;
};

template <class Object>
class ListItr {
  public:
    ListItr() : current(nullptr) {}
    explicit ListItr(ListNode<Object>* node) : current(node) {}

    bool isPastEnd() const { return current == nullptr || current->next == nullptr; }

    void advance() {
        if (!isPastEnd())
            current = current->next;
    }

    ListItr& operator++() {
        advance();
        return *this;
    }

    // Stops at the zeroth position, so from end() it reaches the last element.
    ListItr& operator--() {
        if (current != nullptr && current->prev != nullptr)
            current = current->prev;
        return *this;
    }

    ListItr& operator+=(int n) {
        for (int i = 0; i < n && !isPastEnd(); ++i)
            advance();
        return *this;
    }

    Object& retrieve() const {
        if (isPastEnd())
            return listDefaultElement<Object>();
        return current->element;
    }
    Object& operator*() const { return retrieve(); }
    Object* operator->() const { return isPastEnd() ? nullptr : &current->element; }

    bool operator==(const ListItr& other) const { return current == other.current; }
    bool operator!=(const ListItr& other) const { return current != other.current; }

  private:
    ListNode<Object>* current;
    friend class List<Object>;
};

template <class Object>
class List {
  public:
    typedef ListItr<Object> iterator;
    typedef ListItr<Object> const_iterator;

    // Both sentinels come in one allocation: every object and array of a
    // report is a list, and most of them hold a handful of elements.
    List() : objfound(false), count(0), head(new ListNode<Object>[2]), tail(head + 1) {
        head->next = tail;
        tail->prev = head;
    }

    List(const List& other) : List() { *this = other; }
    // Takes the elements over; the source is left empty.
    List(List&& other) : List() { swap(other); }
    List& operator=(List&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(List& other) noexcept {
        std::swap(objfound, other.objfound);
        std::swap(count, other.count);
        std::swap(head, other.head);
        std::swap(tail, other.tail);
    }

    ~List() {
        destroyNodes();
        delete[] head;
    }

    const List& operator=(const List& other) {
        if (this == &other)
            return *this;
        makeEmpty();
        iterator where = zeroth();
        for (ListNode<Object>* n = other.head->next; n != other.tail; n = n->next) {
            linkAfter(where.current, n->element);
            where.advance();
        }
        return *this;
    }

    bool isEmpty() const { return head->next == tail; }
    bool empty() const { return isEmpty(); }
    uint32_t getCount() const { return count; }
    uint32_t size() const { return count; }

    iterator zeroth() const { return iterator(head); }
    iterator first() const { return iterator(head->next); }
    iterator begin() const { return first(); }
    iterator end() const { return iterator(tail); }

    void push_back(const Object& x) { linkAfter(tail->prev, x); }
    void push_back(Object&& x) { linkAfter(tail->prev, std::move(x)); }
    // Makes the element in its node: one made elsewhere would be made,
    // moved in and destroyed again.
    template <class... Args>
    iterator emplace_back(Args&&... args) {
        ListNode<Object>* at = tail->prev;
        ListNode<Object>* n = new ListNode<Object>(typename ListNode<Object>::InPlace{}, tail, at,
                                                   std::forward<Args>(args)...);
        at->next = n;
        tail->prev = n;
        ++count;
        return iterator(n);
    }
    void add(const Object& x) { push_back(x); }
    void push_front(const Object& x) { linkAfter(head, x); }

    // Inserts after the node of `position` and returns find(x): the first equal
    // element from the front, which is the new one only when none stands before.
    iterator insert(const Object& x, const iterator& position) {
        ListNode<Object>* at = position.current;
        if (at == nullptr || at == tail) {
            push_back(x);
        } else {
            linkAfter(at, x);
        }
        return find(x);
    }
    iterator insert(const iterator& position, const Object& x) { return insert(x, position); }

    // Inserts after the node of `position` (at the end when it is past the
    // end) and returns the new element's position, without insert's search.
    iterator insertAfter(const iterator& position, const Object& x) {
        ListNode<Object>* at = position.current;
        if (at == nullptr || at == tail)
            at = tail->prev;
        linkAfter(at, x);
        return iterator(at->next);
    }

    Object pop_front() {
        ListNode<Object>* n = head->next;
        Object value = n->element;
        unlink(n);
        return value;
    }

    iterator find(const Object& x) {
        for (ListNode<Object>* n = head->next; n != tail; n = n->next) {
            if (n->element == x) {
                objfound = true;
                return iterator(n);
            }
        }
        objfound = false;
        return end();
    }

    iterator findPrevious(const Object& x) {
        for (ListNode<Object>* n = head; n->next != tail; n = n->next) {
            if (n->next->element == x) {
                objfound = true;
                return iterator(n);
            }
        }
        objfound = false;
        return end();
    }

    void remove_obj(const Object& x) {
        iterator before = findPrevious(x);
        if (!objfound)
            return;
        unlink(before.current->next);
    }

    void makeEmpty() {
        destroyNodes();
        head->next = tail;
        tail->prev = head;
        count = 0;
    }
    void clear() { makeEmpty(); }

    // `n` is the highest index wanted, not a size; the list never shrinks.
    void resize(uint32_t n) {
        if (n < count)
            return;
        while (count < n + 1)
            push_back(Object{});
    }

    Object& operator[](uint32_t index) {
        if (index >= count)
            resize(index);
        return nodeAt(index)->element;
    }
    Object& get(uint32_t index) { return (*this)[index]; }

    const Object& operator[](uint32_t index) const {
        if (index >= count)
            return listDefaultElement<Object>();
        return nodeAt(index)->element;
    }

    // Set by the last find or findPrevious.
    bool objfound;

  private:
    // Frees every element node without relinking the ones still to go; the
    // caller links the sentinels again or frees them.
    void destroyNodes() {
        ListNode<Object>* n = head->next;
        while (n != tail) {
            ListNode<Object>* next = n->next;
            delete n;
            n = next;
        }
    }

    ListNode<Object>* nodeAt(uint32_t index) const {
        ListNode<Object>* n = head->next;
        for (uint32_t i = 0; i < index; ++i)
            n = n->next;
        return n;
    }

    void linkAfter(ListNode<Object>* at, const Object& x) {
        ListNode<Object>* n = new ListNode<Object>(x, at->next, at);
        at->next->prev = n;
        at->next = n;
        ++count;
    }
    void linkAfter(ListNode<Object>* at, Object&& x) {
        ListNode<Object>* n = new ListNode<Object>(std::move(x), at->next, at);
        at->next->prev = n;
        at->next = n;
        ++count;
    }

    void unlink(ListNode<Object>* n) {
        n->prev->next = n->next;
        n->next->prev = n->prev;
        delete n;
        --count;
    }

    uint32_t count;
    ListNode<Object>* head;
    ListNode<Object>* tail;
};

}  // namespace UTILS
