// The world shape's script: the shape viewer runs it before it loads
// shapes/demo.dts, so a shape can bring datablocks of its own (a shape
// constructor adding sequences, say). This one only says that it ran.
echo("Shape viewer: shapes/demo.cs ran before shapes/demo.dts loads.");
