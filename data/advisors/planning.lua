--#-package:7a0d0001 #
-- The planning advisor of the data set: it greets a new mayor once the city is running.
advisors = { { id = 0x7a0d0000, class_id = 0xeac937b4, advice_type = 0x7a0d,
    caption = 'text@0x7a0d0000', name = 'Planning' } }

advices = { { type = 0x7a0d, guid = 0x7a0d0001, class_id = 0x8a09f5f4, priority = 50, mood = 5,
    title = 'text@0x7a0d0001', message = 'text@0x7a0d0002', trigger = '1', frequency = 1,
    timeout = 1000, no_timeout = 1 } }
