// The part of oneTBB's interface that the batch filter uses, run on the calling thread,
// for a target without threads (WebAssembly in a page's worker). Each token goes through
// every filter before the next is read, so the order and the output are those of -j 1.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace tbb {

enum class filter_mode { parallel, serial_in_order, serial_out_of_order };

class flow_control {
public:
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

private:
    bool stopped_ = false;
};

namespace serial_detail {
template <typename In, typename Out>
struct step {
    using type = std::function<Out(In, flow_control&)>;
};
}  // namespace serial_detail

template <typename In, typename Out>
class filter {
public:
    using function = typename serial_detail::step<In, Out>::type;
    explicit filter(function f) : f_(std::move(f)) {}
    Out operator()(In in, flow_control& fc) const { return f_(std::move(in), fc); }

private:
    function f_;
};

template <typename Out>
class filter<void, Out> {
public:
    using function = std::function<Out(flow_control&)>;
    explicit filter(function f) : f_(std::move(f)) {}
    Out operator()(flow_control& fc) const { return f_(fc); }

private:
    function f_;
};

template <typename In, typename Out, typename F>
filter<In, Out> make_filter(filter_mode, F f) {
    if constexpr (std::is_void_v<In>) {
        return filter<void, Out>(typename filter<void, Out>::function(
            [f](flow_control& fc) mutable -> Out { return f(fc); }));
    } else {
        return filter<In, Out>(typename filter<In, Out>::function(
            [f](In in, flow_control&) mutable -> Out { return f(std::move(in)); }));
    }
}

// A token that the first filter stopped on goes no further.
template <typename In, typename Middle, typename Out>
filter<In, Out> operator&(filter<In, Middle> first, filter<Middle, Out> second) {
    if constexpr (std::is_void_v<In>) {
        return filter<void, Out>([first, second](flow_control& fc) -> Out {
            Middle m = first(fc);
            if (fc.stopped()) return Out();
            if constexpr (std::is_void_v<Out>) {
                second(std::move(m), fc);
            } else {
                return second(std::move(m), fc);
            }
        });
    } else {
        return filter<In, Out>([first, second](In in, flow_control& fc) -> Out {
            return second(first(std::move(in), fc), fc);
        });
    }
}

inline void parallel_pipeline(std::size_t, const filter<void, void>& chain) {
    flow_control fc;
    while (!fc.stopped()) chain(fc);
}

class global_control {
public:
    enum parameter { max_allowed_parallelism, thread_stack_size };
    global_control(parameter, std::size_t) {}
};

class task_arena {
public:
    explicit task_arena(int = 0) {}
    template <typename F>
    auto execute(F&& f) {
        return std::forward<F>(f)();
    }
};

}  // namespace tbb
