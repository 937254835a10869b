// The Terraform window (F9 on the play screen, also over the world editor,
// F11): the terraformer builds the mission's ground from noise. Type a seed
// (or leave the field empty for a new one) and press Generate: register 0
// fills with fBm noise, is smoothed and eroded, and the preview shows it as
// the terrain's tile, green land above the water line, blue below,
// following the camera (the red wedge points the way it looks; in the world
// editor, the editor camera's). Apply writes it into the terrain "Terrain",
// relights it, lifts the camera 10 above the ground and spreads grass over
// the low ground and rock over the high. Save writes the preview as
// terraform/heights.png and the heights as terraform/heights.raw (256 x 256
// little-endian words).

new Terraformer(Terraform);

new GuiControlProfile(TerraformEditProfile)
{
   opaque = true;
   fillColor = "240 240 250 255";
   fillColorHL = "90 110 180 255";
   fontColor = "10 10 30 255";
   fontColorHL = "255 255 255 255";
   cursorColor = "0 0 0 255";
   border = 1;
   borderColor = "150 160 200 255";
   canKeyFocus = true;
   modal = true;
};

new GuiControl(TerraformDialog)
{
   Profile = "GuiDefaultProfile";
   Extent = "800 600";
   HorizSizing = "width";
   VertSizing = "height";

   new GuiControl(TerraformPanel)
   {
      Profile = "GuiPanelProfile";
      Position = "8 8";
      Extent = "280 372";

      new GuiTextCtrl()
      {
         Profile = "GuiTextProfile";
         Position = "12 8";
         Extent = "256 20";
         text = "Terraform (F9 closes)  seed:";
      };
      new GuiTextEditCtrl(TerraformSeed)
      {
         Profile = "TerraformEditProfile";
         Position = "12 32";
         Extent = "256 24";
         maxLength = 10;
      };
      new GuiButtonCtrl(TerraformGenerate)
      {
         Profile = "GuiButtonProfile";
         Position = "12 64";
         Extent = "80 28";
         text = "Generate";
         Command = "terraformGenerate();";
      };
      new GuiButtonCtrl(TerraformApply)
      {
         Profile = "GuiButtonProfile";
         Position = "100 64";
         Extent = "80 28";
         text = "Apply";
         Command = "terraformApply();";
      };
      new GuiButtonCtrl(TerraformSave)
      {
         Profile = "GuiButtonProfile";
         Position = "188 64";
         Extent = "80 28";
         text = "Save";
         Command = "terraformSave();";
      };
      new GuiTerrPreviewCtrl(TerraformPreview)
      {
         Profile = "GuiDefaultProfile";
         Position = "12 104";
         Extent = "256 256";
      };
   };
};

// Ground from 0 to 60 units, the lowest 30 % under water.
Terraform.setTerrainInfo(256, 8, 0, 60, 0.3);

function terraformGenerate()
{
   %seed = TerraformSeed.getValue();
   if (%seed $= "")
   {
      %seed = Terraform.generateSeed();
      TerraformSeed.setValue(%seed);
   }
   Terraform.fBm(0, 3, 0.45, "High", %seed);
   Terraform.smooth(0, 0, 0.5, 2);
   Terraform.erodeHydraulic(0, 0, 4, "0 1");
   Terraform.previewScaled(TerraformPreview, 0);
   TerraformPreview.reset();
   echo("Terraform: generated seed " @ %seed @ "; camera at " @ Terraform.getCameraPosition() @ ".");
}

function terraformApply()
{
   if (!Terraform.setTerrain(0))
   {
      echo("Terraform: no terrain to write.");
      return;
   }
   // Grass on the low ground, rock on the high, blended between.
   Terraform.maskHeight(0, 1, "1 1 0.5 0 0", false, 0);
   Terraform.maskHeight(0, 2, "0 0 0.5 1 1", false, 0);
   %materials = Terraform.setMaterials("1 2", "grass rock");
   echo("Terraform: applied" @ (%materials ? ", grass and rock spread" : "") @ "; heights at 0 0: " @
        getTerrainHeight("0 0") @ ", at 64 -96: " @ getTerrainHeight("64 -96") @ "; camera at " @
        Terraform.getCameraPosition() @ ".");
}

function terraformSave()
{
   %png = Terraform.saveGreyscale(0, "terraform/heights.png");
   %raw = Terraform.saveHeightField(0, "terraform/heights.raw");
   echo("Terraform: saved terraform/heights.png " @ (%png ? "written" : "FAILED") @ ", terraform/heights.raw " @
        (%raw ? "written" : "FAILED") @ ".");
}

function toggleTerraform(%val)
{
   if (!%val)
      return;
   if (TerraformDialog.isAwake())
   {
      Canvas.popDialog(TerraformDialog);
      // Over the world editor the pointer stays for the editor.
      if (!isObject(WorldEditorGui) || !WorldEditorGui.isAwake())
      {
         Canvas.cursorOff();
         lockMouse(true);
      }
      echo("Terraform window closed.");
      return;
   }
   Canvas.pushDialog(TerraformDialog, 80);
   Canvas.cursorOn();
   lockMouse(false);
   echo("Terraform window: type a seed, Generate, Apply, Save; F9 closes.");
}
screenKeyHold("Play", "F9", toggleTerraform,
              "the Terraform window: a seed, Generate (fBm, smoothed, eroded), Apply to the terrain, Save");
