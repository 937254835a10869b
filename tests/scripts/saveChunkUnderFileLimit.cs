// A chunk save that meets the file-size limit returns 0 and leaves the old
// file whole, which still loads in full; no temporary file is left.
// ulimit: -f 200
%old = new TextChunk() { textData = "old root"; };
%old.add(new TextChunk() { textData = "old child"; });
echo("first save=" @ saveChunkFile(%old, "data/keep.chunk"));
%old.delete();

%text = "x";
for (%i = 0; %i < 7; %i++)
   %text = %text @ %text;
%big = new TextChunk(BigChunk) { textData = "new root"; };
for (%i = 0; %i < 2000; %i++)
   %big.add(new TextChunk() { textData = %text; });
echo("big save=" @ saveChunkFile(BigChunk, "data/keep.chunk"));
%big.delete();

%loaded = loadChunkFile("data/keep.chunk");
echo("loaded: " @ %loaded.textData @ ", " @ %loaded.getCount() @ " child: " @ %loaded.getObject(0).textData);
echo("temporary file left: " @ isFile("data/keep.chunk.tmp"));
quit();
