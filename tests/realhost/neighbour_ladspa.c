/* A neighbour for the real-host tests: one LADSPA plug-in whose maker, "Zzz Test", sorts after every
   other maker, so a host's plug-in lists hold an entry after Vesk's. It copies its input to its output. */
#include <ladspa.h>
#include <stdlib.h>

typedef struct {
  LADSPA_Data* in;
  LADSPA_Data* out;
} Neighbour;

static LADSPA_Handle instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  (void)d;
  (void)rate;
  return calloc(1, sizeof(Neighbour));
}

static void connect_port(LADSPA_Handle h, unsigned long port, LADSPA_Data* data) {
  Neighbour* n = (Neighbour*)h;
  if (port == 0) n->in = data;
  else n->out = data;
}

static void run(LADSPA_Handle h, unsigned long frames) {
  Neighbour* n = (Neighbour*)h;
  for (unsigned long i = 0; i < frames; ++i) n->out[i] = n->in[i];
}

static const LADSPA_PortDescriptor port_kinds[2] = {LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
                                                    LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO};
static const char* const port_names[2] = {"In", "Out"};
static const LADSPA_PortRangeHint port_hints[2] = {{0, 0, 0}, {0, 0, 0}};

static const LADSPA_Descriptor descriptor = {
    .UniqueID = 990,
    .Label = "zzz_neighbour",
    .Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE,
    .Name = "Zzz Neighbour",
    .Maker = "Zzz Test",
    .Copyright = "None",
    .PortCount = 2,
    .PortDescriptors = port_kinds,
    .PortNames = port_names,
    .PortRangeHints = port_hints,
    .instantiate = instantiate,
    .connect_port = connect_port,
    .run = run,
    .cleanup = free,
};

__attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(unsigned long index) {
  return index == 0 ? &descriptor : NULL;
}
