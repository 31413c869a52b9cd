-- The tutorials of the data set and the region each belongs to: one short tutorial in the
-- Varnholt region, which plays the first five tasks of the tutorials' script.
tutorial_registry = {
  default_regions = {
    [0] = { region_dir = 'Varnholt' },
  },
  tutorials = {
    [0x7a0d7001] = { order = 1, task_first = 1, task_count = 5, region_dir = 'Varnholt' },
  },
}
