#pragma once
// A system library opened at its first use rather than by the loader at every
// start, with its functions looked up by name. It stays open for the run.
class SystemLibrary {
public:
    // A library that cannot be opened leaves every bind() false.
    explicit SystemLibrary(const char* soname);

    // Points `function` at the library's `name`; false when it is not there.
    template <typename Function>
    bool bind(Function& function, const char* name) const
    {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

private:
    void* symbol(const char* name) const;

    void* m_handle = nullptr;
};
