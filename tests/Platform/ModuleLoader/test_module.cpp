// The loader's test module: one entry.
extern "C" int ravelo_test_answer()
{
    return 42;
}
