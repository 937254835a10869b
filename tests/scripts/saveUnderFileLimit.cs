// A save that meets the file-size limit returns 0 and leaves the old file
// whole; the same save without the limit would have gone through.
// ulimit: -f 128
new FileObject(Writer);
Writer.openForWrite("data/keep.cs");
Writer.writeLine("before();");
Writer.writeLine("after();");
Writer.close();
%text = "x";
for (%i = 0; %i < 17; %i++)
   %text = %text @ %text;
new ScriptObject(Big) { payload = %text; };
echo("save=" @ Big.save("data/keep.cs"));
Writer.openForRead("data/keep.cs");
while (!Writer.isEOF())
   echo("line: " @ Writer.readLine());
Writer.close();
echo("temporary file left: " @ isFile("data/keep.cs.tmp"));
quit();
