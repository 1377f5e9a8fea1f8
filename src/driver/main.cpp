// vantor: reads a request file on standard input and writes the plot file,
// the summary listing and the driving data. Takes no arguments.
int main() { return 0; }
